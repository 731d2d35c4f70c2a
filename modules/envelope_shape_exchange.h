#pragma once
// Hands the shape of a "Multistage Env" from the editor to the voices that
// play it. The editor makes each new shape and offers it through one atomic
// slot; the audio thread takes it, counts the voices reading each shape, and
// hands a shape no voice reads any more back through a lock-free list, so
// that the editor frees it at its next offer. The audio thread never
// allocates, frees or waits here.

#include <atomic>
#include <vector>

namespace tf {

struct EnvelopePoint {
    enum Kind : int { ordinary = 0, sustain = 1, end = 2 };
    float level = 0.0f;  // 0 to 1.0
    float slope = 0.0f;  // level units per second
    int kind = ordinary;
};
using EnvelopeShape = std::vector<EnvelopePoint>;

class EnvelopeShapeExchange {
public:
    struct Block {
        EnvelopeShape points;
        int readers = 0;       // voices reading it (audio thread)
        Block* next = nullptr;  // in the list handed back
    };

    EnvelopeShapeExchange() = default;
    // Only when no thread uses the exchange any more (the engine is gone).
    ~EnvelopeShapeExchange();
    EnvelopeShapeExchange(const EnvelopeShapeExchange&) = delete;
    EnvelopeShapeExchange& operator=(const EnvelopeShapeExchange&) = delete;

    // Editor thread (or before the engine runs): frees the shapes handed
    // back, then offers this one; an offer not yet taken is replaced (and
    // freed).
    void Offer(EnvelopeShape shape);
    // Audio thread (or before the engine runs): moves a voice on to the
    // newest shape. `held` is the block the voice reads (null at first); the
    // voice's old block is given up. Returns the shape to read.
    const EnvelopeShape& Take(Block*& held);
    // Audio thread: the voice reads nothing any more.
    void Release(Block*& held);

    // Shapes handed back and not yet freed. Editor thread.
    int returned_count() const;

private:
    void HandBack(Block* b);
    void FreeReturned();

    std::atomic<Block*> offered_{nullptr};
    std::atomic<Block*> returned_{nullptr};
    Block* newest_ = nullptr;  // audio thread
    EnvelopeShape none_;
};

}  // namespace tf
