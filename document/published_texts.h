#pragma once
// Texts that the editor owns and the audio thread copies: one published copy
// per slot, replaced whole by the editor and read by the audio thread under a
// hazard mark. The editor frees a replaced copy only once the audio thread is
// not reading it, so the audio thread never meets a text being assigned and
// never frees one.

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace tf {

class PublishedTexts {
public:
    explicit PublishedTexts(std::size_t slots = 0);
    ~PublishedTexts();
    PublishedTexts(const PublishedTexts&) = delete;
    PublishedTexts& operator=(const PublishedTexts&) = delete;

    // Editor thread: makes `slots` empty slots, freeing what was published.
    // Only while no other thread reads.
    void reset(std::size_t slots);
    // Editor thread: the text of a slot from now on. Allocates here and
    // frees replaced copies no longer read.
    void publish(std::size_t slot, const std::string& text);
    // Any one reading thread (the audio thread), lock-free and allocation-
    // free: copies the slot's text into `out` within the room `out` has
    // (document/fixed_text.h). A slot out of range or never published
    // reads as empty.
    void copy(std::size_t slot, std::string& out) const;

    std::size_t size() const { return slots_.size(); }

private:
    void reclaim();

    std::vector<std::atomic<const std::string*>> slots_;
    mutable std::atomic<const std::string*> reading_{nullptr};
    std::vector<const std::string*> retired_;  // editor thread
};

}  // namespace tf
