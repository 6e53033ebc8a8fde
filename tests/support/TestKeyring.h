#pragma once

// A key ring for engine tests: document keys by generation, made from fixed bytes so that every engine
// and test of a run agrees on them (and every process given the same seed). Tests add generations (a
// rotation) and switch failures on.

#include "service/NativeSharedSyncError.h"
#include "shared/engine/NativeSharedKeyring.h"

#include <QMap>

#include <mutex>

class TestKeyring final : public NativeSharedKeyring {
public:
    // Holds generations 1 ... `generations`; the newest is current.
    explicit TestKeyring(qint64 generations = 1, quint32 seed = 0)
        : m_seed(seed)
    {
        for (qint64 generation = 1; generation <= generations; ++generation)
            add(generation);
    }

    // The key every test ring gives for a generation.
    static NativeSharedDocumentKey key(qint64 generation, quint32 seed = 0)
    {
        QByteArray id(16, '\0');
        QByteArray bytes(32, '\0');
        for (int i = 0; i < id.size(); ++i)
            id[i] = char(0x40 + generation + i + (seed >> (8 * (i % 4))));
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(0x11 * generation + 3 * i + 7 * (seed >> (8 * (i % 4))));
        return NativeSharedDocumentKey{generation, *E2EEKey::make(id, bytes), id};
    }

    // Adds a generation; the newest one becomes current.
    void add(qint64 generation)
    {
        std::lock_guard lock(m_lock);
        m_keys.insert(generation, key(generation, m_seed));
    }

    // While set, no key is held yet and every asynchronous call answers none.
    void setEmpty(bool empty)
    {
        std::lock_guard lock(m_lock);
        m_empty = empty;
    }
    // While set, every asynchronous call fails as offline.
    void setFailing(bool failing)
    {
        std::lock_guard lock(m_lock);
        m_failing = failing;
    }
    int refreshes() const
    {
        std::lock_guard lock(m_lock);
        return m_refreshes;
    }

    std::optional<NativeSharedDocumentKey> heldCurrent() const override
    {
        std::lock_guard lock(m_lock);
        if (m_empty || m_keys.isEmpty())
            return std::nullopt;
        return m_keys.last();
    }

    std::optional<NativeSharedDocumentKey> opened(qint64 generation) const override
    {
        std::lock_guard lock(m_lock);
        if (m_empty || !m_keys.contains(generation))
            return std::nullopt;
        return *m_keys.constFind(generation);
    }

    Task<std::optional<NativeSharedDocumentKey>> refresh() override
    {
        auto answer = [this]() -> std::expected<std::optional<NativeSharedDocumentKey>, NativeAnyError> {
            std::lock_guard lock(m_lock);
            ++m_refreshes;
            if (m_failing)
                return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
            if (m_empty || m_keys.isEmpty())
                return std::optional<NativeSharedDocumentKey>();
            return std::optional<NativeSharedDocumentKey>(m_keys.last());
        }();
        co_return answer;
    }

    Task<std::optional<NativeSharedDocumentKey>> forGeneration(qint64 generation) override
    {
        co_return lookUp(generation);
    }

    Task<std::optional<NativeSharedDocumentKey>> confirm(qint64 generation) override { co_return lookUp(generation); }

private:
    std::expected<std::optional<NativeSharedDocumentKey>, NativeAnyError> lookUp(qint64 generation) const
    {
        std::lock_guard lock(m_lock);
        if (generation < 1 || generation > 9'007'199'254'740'991)
            return std::optional<NativeSharedDocumentKey>();
        if (m_failing)
            return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
        if (m_empty || !m_keys.contains(generation))
            return std::optional<NativeSharedDocumentKey>();
        return std::optional<NativeSharedDocumentKey>(*m_keys.constFind(generation));
    }

    const quint32 m_seed = 0;
    mutable std::mutex m_lock;
    QMap<qint64, NativeSharedDocumentKey> m_keys;
    bool m_empty = false;
    bool m_failing = false;
    int m_refreshes = 0;
};
