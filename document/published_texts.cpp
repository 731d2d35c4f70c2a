#include "document/published_texts.h"

#include <algorithm>

#include "document/fixed_text.h"

namespace tf {

PublishedTexts::PublishedTexts(std::size_t slots) : slots_(slots) {}

PublishedTexts::~PublishedTexts() { reset(0); }

void PublishedTexts::reset(std::size_t slots) {
    for (auto& slot : slots_) delete slot.exchange(nullptr);
    for (const std::string* text : retired_) delete text;
    retired_.clear();
    std::vector<std::atomic<const std::string*>> fresh(slots);
    slots_.swap(fresh);
}

void PublishedTexts::publish(std::size_t slot, const std::string& text) {
    if (slot >= slots_.size()) return;
    const std::string* old = slots_[slot].exchange(new std::string(text), std::memory_order_seq_cst);
    if (old) retired_.push_back(old);
    reclaim();
}

void PublishedTexts::reclaim() {
    // A copy the reader has marked stays until a later publish finds it free.
    const std::string* in_use = reading_.load(std::memory_order_seq_cst);
    auto kept = std::partition(retired_.begin(), retired_.end(), [&](const std::string* t) { return t == in_use; });
    for (auto it = kept; it != retired_.end(); ++it) delete *it;
    retired_.erase(kept, retired_.end());
}

void PublishedTexts::copy(std::size_t slot, std::string& out) const {
    if (slot >= slots_.size()) {
        out.clear();
        return;
    }
    for (;;) {
        const std::string* text = slots_[slot].load(std::memory_order_seq_cst);
        if (!text) {
            out.clear();
            return;
        }
        // Mark it, then check it is still the slot's: a copy replaced in
        // between may already be gone, one still in place after the mark is
        // kept for us.
        reading_.store(text, std::memory_order_seq_cst);
        if (slots_[slot].load(std::memory_order_seq_cst) != text) continue;
        assign_text(out, *text);
        reading_.store(nullptr, std::memory_order_release);
        return;
    }
}

}  // namespace tf
