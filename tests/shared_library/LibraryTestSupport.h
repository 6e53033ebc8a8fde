/*
 * Builds a shared library over fakes that a test steers, and runs the event loop until its
 * asynchronous work is done. A test creates a LibraryWorld, calls make() and then pass(), changing
 * the fake service or the world's fields in between. The callbacks handed to the library read
 * those fields when they are called, so a change counts from the next call on. make() has to come
 * first, because pass() goes through the pointer it fills.
 */
#pragma once

#include "FakeLibraryAPI.h"

#include "shared_library/NativeSharedLibrary.h"
#include "shared/store/NativeSharedMemoryStore.h"
#include "support/ManualClock.h"

#include "shared_keys/NativeKeyDirectory.h"
#include "service/NativeSharedSyncError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Runs the event loop until `done` holds (30 s at most); false when it never did.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 30'000)
{
    QDeadlineTimer deadline(milliseconds);
    // The condition is tested before the deadline, so work that is already done gives true without
    // a turn of the loop, even with a limit of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

inline NativeSharedLibraryRow libraryRow(const QString& id, NativeSharedRole role = NativeSharedRole::editor,
                                         std::optional<QString> wrappedKey = std::nullopt)
{
    NativeSharedLibraryRow row;
    row.id = id;
    row.role = role;
    row.wrappedKey = std::move(wrappedKey);
    row.joinedAt = QStringLiteral("2025-01-01T00:00:00Z");
    row.updatedAt = QStringLiteral("2025-01-02T00:00:00Z");
    return row;
}

inline NativeSharedNotice notice(const QString& id, NativeSharedNoticeKind kind, const QString& documentId,
                                 const QString& actorId = QStringLiteral("actor"),
                                 const QString& createdAt = QStringLiteral("2025-01-01T00:00:00Z"))
{
    return {id, kind, documentId, actorId, createdAt};
}

// A library over the fake service, a memory store and a manual clock; the signed-in user and the token
// are the test's to change.
struct LibraryWorld {
    std::shared_ptr<FakeLibraryAPI> api = std::make_shared<FakeLibraryAPI>();
    std::shared_ptr<NativeSharedMemoryStore> store = std::make_shared<NativeSharedMemoryStore>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::optional<QString> user = QStringLiteral("ada");
    bool tokenFails = false;
    // Counts every request for a token, those that then fail included.
    int tokens = 0;
    // When set, a token is given only once the gate opens; `tokensGiven` counts those that were.
    std::optional<QFuture<void>> tokenGate;
    int tokensGiven = 0;
    QList<NativeCollaborationStatus> told;
    QList<std::pair<QString, QString>> openChecks;
    QSet<QString> open; // scripts open in a window
    // Declared last and so destroyed first: the library's callbacks capture this world, and its
    // other members are still alive while the library goes.
    std::unique_ptr<NativeSharedLibrary> library;

    NativeSharedLibrary::Dependencies dependencies()
    {
        NativeSharedLibrary::Dependencies deps;
        deps.api = api;
        deps.token = [this]() -> QCoro::Task<std::expected<QString, NativeAnyError>> {
            ++tokens;
            if (tokenGate) {
                // Copied before the wait, so a test can reset or replace tokenGate while this call
                // still waits on the old gate.
                QFuture<void> gate = *tokenGate;
                co_await gate;
                ++tokensGiven;
            }
            // Looked at after the gate, so the outcome can still be changed while a call is held
            // there.
            if (tokenFails || !user)
                co_return std::unexpected(NativeAnyError(NativeSharedSyncError::signedOut()));
            co_return QStringLiteral("token");
        };
        deps.userId = [this] { return user; };
        deps.account = [] { return std::shared_ptr<const E2EEAccountKey>(); };
        // Both parts of the store are the one memory store, whichever user is asked for, so a test
        // can look into it directly.
        deps.store = [this](const QString&) { return NativeLibraryStore{store, store}; };
        deps.directory = [](const QString&, const NativeLibraryStore& held) {
            return std::make_shared<NativeKeyDirectory>(held.known);
        };
        deps.clock = clock;
        deps.environment = NativeSharedLibraryEnvironment::none();
        deps.isOpen = [this](QString userId, QString documentId) -> QCoro::Task<bool> {
            openChecks.append({userId, documentId});
            co_return open.contains(documentId);
        };
        return deps;
    }

    NativeSharedLibrary& make()
    {
        library = std::make_unique<NativeSharedLibrary>(dependencies());
        library->setOnStatus([this](const NativeCollaborationStatus& status) { told.append(status); });
        return *library;
    }

    // One whole cycle, started now.
    void pass()
    {
        library->refresh();
        // A time-out here ends only pass(), not the test that called it; the failure is recorded
        // and the test goes on.
        ASSERT_TRUE(waitUntil([this] { return !library->isRunning(); }));
    }
};
