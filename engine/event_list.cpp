/*
 * Implements the fixed pool of event records and the intrusive, time-ordered event list. The pool
 * threads every record onto a free stack when it is built; Allocate pops and clears one, and
 * Release pushes one back. An EventList links borrowed records until PopFront hands them out or
 * Clear returns them.
 */
#include "engine/event_list.h"

namespace tf {

// A capacity of zero falls back to 64 records. The records are linked from the last index down, so
// the first Allocate hands out records_[0].
EventPool::EventPool(std::size_t capacity)
    : records_(std::make_unique<ug_event[]>(capacity ? capacity : 64)), capacity_(capacity ? capacity : 64) {
    for (std::size_t i = capacity_; i-- > 0;) {
        records_[i].next = free_;
        free_ = &records_[i];
    }
    // For example, 4096 records give a bulk limit of 4096 - 512 = 3584. Bulk requests are refused
    // from 3584 in use on, which leaves 512 records for the rest.
    bulk_limit_ = capacity_ - capacity_ / 8;
}

ug_event* EventPool::Allocate(bool bulk) {
    if (!free_ || (bulk && in_use_ >= bulk_limit_)) {
        ++overflows_;
        return nullptr;
    }
    ug_event* e = free_;
    free_ = e->next;
    *e = ug_event{};
    ++in_use_;
    return e;
}

void EventPool::Release(ug_event* e) {
    e->next = free_;
    free_ = e;
    --in_use_;
}

void EventList::Insert(ug_event* e) {
    e->next = nullptr;
    if (!head_) {
        head_ = tail_ = e;
        return;
    }
    // An equal time also goes after the tail, which keeps insertion order among equal times.
    if (tail_->time <= e->time) {  // the common case: a later event
        tail_->next = e;
        tail_ = e;
        return;
    }
    // Here the tail's time is greater, so the walk stops at or before the tail and tail_ needs no
    // update.
    ug_event* prev = nullptr;
    ug_event* cur = head_;
    while (cur && cur->time <= e->time) {
        prev = cur;
        cur = cur->next;
    }
    e->next = cur;
    if (prev) prev->next = e;
    else head_ = e;
}

ug_event* EventList::PopFront() {
    ug_event* e = head_;
    if (!e) return nullptr;
    head_ = e->next;
    // The emptied list drops its tail too, so the next Insert takes the empty-list branch.
    if (!head_) tail_ = nullptr;
    e->next = nullptr;
    return e;
}

void EventList::Clear(EventPool& pool) {
    while (ug_event* e = PopFront()) pool.Release(e);
}

std::size_t EventList::size() const {
    std::size_t n = 0;
    for (ug_event* e = head_; e; e = e->next) ++n;
    return n;
}

}  // namespace tf
