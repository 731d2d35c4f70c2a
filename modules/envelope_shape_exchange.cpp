/*
 * Passes shapes from the editor to the audio thread. Offer allocates a block and swaps it into
 * offered_, freeing an untaken offer and every block handed back. Take adopts an offered block as
 * newest_ and moves a voice onto it, counting readers. Release and Take hand back blocks that lost
 * their last reader and are no longer newest through a lock-free push that only the editor drains.
 */
#include "modules/envelope_shape_exchange.h"

#include <utility>

namespace tf {

EnvelopeShapeExchange::~EnvelopeShapeExchange() {
    FreeReturned();
    delete offered_.exchange(nullptr);
    delete newest_;
}

void EnvelopeShapeExchange::FreeReturned() {
    Block* b = returned_.exchange(nullptr, std::memory_order_acquire);
    while (b) {
        Block* next = b->next;
        delete b;
        b = next;
    }
}

void EnvelopeShapeExchange::Offer(EnvelopeShape shape) {
    FreeReturned();
    auto* block = new Block{std::move(shape)};
    // An offer the audio thread never took is the editor's to free.
    delete offered_.exchange(block, std::memory_order_acq_rel);
}

void EnvelopeShapeExchange::HandBack(Block* b) {
    b->next = returned_.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads b->next with the present head, so the loop retries
    // until the push lands; release pairs with FreeReturned's acquire.
    while (!returned_.compare_exchange_weak(b->next, b, std::memory_order_release, std::memory_order_relaxed)) {
    }
}

const EnvelopeShape& EnvelopeShapeExchange::Take(Block*& held) {
    if (Block* fresh = offered_.exchange(nullptr, std::memory_order_acq_rel)) {
        // An old newest without readers goes back at once; one still read goes back when Release
        // drops its last reader.
        if (newest_ && newest_->readers == 0) HandBack(newest_);
        newest_ = fresh;
    }
    if (held != newest_) {
        Release(held);
        held = newest_;
        if (held) ++held->readers;
    }
    // Before any offer the voice reads the empty none_.
    return held ? held->points : none_;
}

void EnvelopeShapeExchange::Release(Block*& held) {
    if (!held) return;
    if (--held->readers == 0 && held != newest_) HandBack(held);
    held = nullptr;
}

int EnvelopeShapeExchange::returned_count() const {
    int n = 0;
    for (Block* b = returned_.load(std::memory_order_acquire); b; b = b->next) ++n;
    return n;
}

}  // namespace tf
