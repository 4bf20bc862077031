#pragma once

// A store for the outbox that hands every call on to another, for tests that watch, hold or
// fail some of the calls: they override those and leave the rest to this.

#include <cstdint>
#include <vector>

#include "store/outboxstore.h"

class CForwardingOutboxStore : public IOutboxStore {
public:
    explicit CForwardingOutboxStore(IOutboxStore* store = nullptr) : m_store(store) {}
    void Forward(IOutboxStore& store) { m_store = &store; }

    StoreResult AppendBatch(std::vector<StoredCommand>& commands) override {
        return m_store->AppendBatch(commands);
    }
    StoreResult ReadWaiting(int64_t after, int limit,
                            std::vector<StoredCommand>& commands) override {
        return m_store->ReadWaiting(after, limit, commands);
    }
    StoreResult MarkHandedOver(int64_t id) override { return m_store->MarkHandedOver(id); }
    StoreResult MarkNotHandedOver(int64_t id) override { return m_store->MarkNotHandedOver(id); }
    StoreResult MarkDone(int64_t id) override { return m_store->MarkDone(id); }
    StoreResult MarkDoneAndHandOver(int64_t done, int64_t next) override {
        return m_store->MarkDoneAndHandOver(done, next);
    }
    StoreResult CountWaiting(int64_t& waiting) override { return m_store->CountWaiting(waiting); }
    StoreResult CountPossibleDoubles(int64_t& doubles) override {
        return m_store->CountPossibleDoubles(doubles);
    }

protected:
    IOutboxStore* m_store;
};
