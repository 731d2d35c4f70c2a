/*
 * Keeps one intrusive doubly linked list of controller clients per controller number. Each client
 * records its lists object and its slot, so either side can unlink it. Destroying a client removes
 * it, and destroying the lists detaches every client still held. Ids 99 and 101 are both filed
 * under data_entry, and dispatch then tells them apart by their parameter number.
 */
#include "engine/controller_lists.h"

namespace tf {

ControllerClient::~ControllerClient() {
    if (lists_) lists_->remove(*this);
}

ControllerLists::~ControllerLists() {
    for (ControllerClient*& head : heads_) {
        while (ControllerClient* c = head) {
            head = c->next_;
            // Clearing lists_ keeps the client's own destructor from calling remove on lists that
            // are gone.
            c->lists_ = nullptr;
            c->next_ = c->previous_ = nullptr;
            c->list_ = -1;
        }
    }
}

void ControllerLists::enter(ControllerClient& client) {
    // Entering again moves the client, so it is never in two lists at once.
    remove(client);
    int n = client.controller_id();
    if (n == 99 || n == 101) n = data_entry;
    // Ids outside 0 to list_count - 1 leave the client out of every list.
    if (n < 0 || n >= list_count) return;
    client.next_ = heads_[n];
    if (heads_[n]) heads_[n]->previous_ = &client;
    heads_[n] = &client;
    client.previous_ = nullptr;
    client.list_ = n;
    client.lists_ = this;
}

void ControllerLists::remove(ControllerClient& client) {
    // Does nothing for a client held by other lists, or one that is not listed.
    if (client.lists_ != this || client.list_ < 0) return;
    if (client.previous_) client.previous_->next_ = client.next_;
    else heads_[client.list_] = client.next_;
    if (client.next_) client.next_->previous_ = client.previous_;
    client.next_ = client.previous_ = nullptr;
    client.list_ = -1;
    client.lists_ = nullptr;
}

void ControllerLists::dispatch(std::uint32_t time, int n, int rpn, int nrpn, float x) const {
    for (ControllerClient* c = head(n); c;) {
        ControllerClient* next = c->next_;  // a client may move itself while taking the value
        const int id = c->controller_id();
        // A client with id 99 takes only a matching nonnegative nrpn, and one with id 101 only a
        // matching nonnegative rpn. Every other client of the list takes each value.
        const bool takes = id == 99 ? nrpn >= 0 && nrpn == c->controller_nrpn()
                           : id == 101 ? rpn >= 0 && rpn == c->controller_nrpn()
                                       : true;
        if (takes) c->take_controller(time, n, x);
        c = next;
    }
}

}  // namespace tf
