/*
 * Shares lookup tables keyed by name, size, sample rate and element kind. The first request for a
 * key creates the table and fills it under the store's mutex; later requests get the same table
 * back without filling it again. A counter shared by all stores counts the fills.
 */
#include "engine/lookup_table.h"

#include <atomic>

namespace tf {

namespace {
// Relaxed ordering: the count orders no other memory.
std::atomic<std::size_t> tables_filled{0};
}  // namespace

std::size_t LookupTableStore::tables_built() { return tables_filled.load(std::memory_order_relaxed); }

LookupTable::LookupTable(std::string name, std::size_t size, float sample_rate, bool of_words)
    : name_(std::move(name)), sample_rate_(sample_rate), of_words_(of_words), size_(size) {}

// A linear search, called with the mutex held. Float and word tables with the same name are
// distinct, and the sample rate must match exactly. Each table lives behind its own unique_ptr, so
// the returned reference survives later growth of tables_.
LookupTable& LookupTableStore::Find(std::string_view name, std::size_t size, float sample_rate, bool of_words) {
    for (auto& t : tables_)
        if (t->name_ == name && t->sample_rate_ == sample_rate && t->size_ == size && t->of_words_ == of_words)
            return *t;
    tables_.push_back(std::make_unique<LookupTable>(std::string(name), size, sample_rate, of_words));
    return *tables_.back();
}

const LookupTable& LookupTableStore::GetFloatTable(std::string_view name, std::size_t size, float sample_rate,
                                                   const FloatFiller& fill) {
    std::lock_guard lock(mutex_);
    LookupTable& t = Find(name, size, sample_rate, false);
    // The filler runs under the lock, so concurrent requests wait for it. Without a filler the
    // table stays all zeros and still counts as filled.
    if (!t.filled_) {
        t.floats_.assign(size, 0.0f);
        if (fill) fill(t.floats_);
        t.filled_ = true;
        tables_filled.fetch_add(1, std::memory_order_relaxed);
    }
    return t;
}

const LookupTable& LookupTableStore::GetWordTable(std::string_view name, std::size_t size, float sample_rate,
                                                  const WordFiller& fill) {
    std::lock_guard lock(mutex_);
    LookupTable& t = Find(name, size, sample_rate, true);
    // Same as the float path: the first request for this key zeroes the words, fills them and
    // marks the table, and later requests skip the fill.
    if (!t.filled_) {
        t.words_.assign(size, 0u);
        if (fill) fill(t.words_);
        t.filled_ = true;
        tables_filled.fetch_add(1, std::memory_order_relaxed);
    }
    return t;
}

std::size_t LookupTableStore::size() const {
    std::lock_guard lock(mutex_);
    return tables_.size();
}

}  // namespace tf
