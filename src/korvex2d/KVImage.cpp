/*
 * Keeps images in a hash map from id to owned record for lookup, threaded by a linked list through
 * the records in creation order. Add keeps the map and list in step, and Clear empties both.
 */
#include "KVImage.h"

namespace kv {

KVImageRecord* KVImageTable::Find(int32_t handle) const {
    const uint32_t id = static_cast<uint32_t>(handle);
    // A negative handle casts to a value at or above 0x80000000. Add never hands out such an id,
    // so the lookup finds nothing.
    if (id < kFirstId) return nullptr;
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second.get();
}

uint32_t KVImageTable::Add(std::unique_ptr<KVImageRecord> record) {
    if (byId_.size() >= 0x7FFFFFFFu - kFirstId) return 0;
    // Ids stay positive so that results never read as error codes.
    while (byId_.count(nextId_)) nextId_ = nextId_ >= 0x7FFFFFFFu ? kFirstId : nextId_ + 1;
    const uint32_t id = nextId_;
    nextId_ = nextId_ >= 0x7FFFFFFFu ? kFirstId : nextId_ + 1;
    KVImageRecord* r = record.get();
    r->id = id;
    r->prev = last_;
    r->next = nullptr;
    if (last_) last_->next = r;
    else first_ = r;
    last_ = r;
    byId_.emplace(id, std::move(record));
    return id;
}

int KVImageTable::Clear() {
    const int n = static_cast<int>(byId_.size());
    byId_.clear();
    first_ = last_ = nullptr;
    return n;
}

}  // namespace kv
