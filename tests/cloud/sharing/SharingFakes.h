/*
 * Answers the share operations from plain fields a test sets, and records what they asked for in
 * counters and lists. Flushing an engine, opening a session and a first share each stop at a gate,
 * so a test can hold the call midway and change things around it. A session reaches a document
 * through the fake window bound to it, and the sessions and the host both find it again by casting
 * the document's window to that type. A document with any other window therefore counts as having
 * no session here.
 */
#pragma once

#include "cloud/sharing/CloudSharingServices.h"
#include "cloud/sharing/NativeCloudSharing.h"
#include "cloud/sharing/NativeShareSheetRequests.h"
#include "cloud/stores/NativeCloudCopyStore.h"
#include "cloud/stores/NativeCloudScriptStore.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocument.h"
#include "shared_adapters/storage/SharedScriptStorage.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <memory>

// A point a fake waits at until the test opens it; open from the start unless closed.
class SharingGate {
public:
    // Lets through whatever waits. The promise is finished before it is dropped, because a
    // QPromise destroyed unfinished cancels its future. Opening an open gate does nothing.
    void open()
    {
        if (m_promise) {
            m_promise->finish();
            m_promise.reset();
        }
    }
    void close()
    {
        // A second close keeps the promise already there. Replacing it would destroy the one that
        // earlier callers wait on and cancel their wait.
        if (m_promise)
            return;
        m_promise = std::make_shared<QPromise<void>>();
        m_promise->start();
    }
    QCoro::Task<void> pass()
    {
        // Counted before the wait, so a test can tell that a call has reached the gate while it is
        // still held there.
        ++arrived;
        if (m_promise) {
            // The future is taken into the coroutine before it waits, since open() drops the
            // member while callers are suspended. A gate closed again at once has a new promise,
            // and callers from before still finish on the old one.
            QFuture<void> opening = m_promise->future();
            co_await opening;
        }
    }
    int arrived = 0;

private:
    std::shared_ptr<QPromise<void>> m_promise;
};

class FakeSharedEngine final : public CloudSharedEngine {
public:
    QCoro::Task<std::expected<std::optional<Opened>, NativeAnyError>> opened() override
    {
        // Success with nothing opened: the expected holds a value, and that value is an empty
        // optional. It is not an error answer.
        co_return std::optional<Opened>();
    }
    QCoro::Task<void> flush() override
    {
        // Counts flushes begun, not finished, so it is already 1 while the first flush is held at
        // the gate.
        ++flushes;
        auto passing = flushGate.pass();
        co_await passing;
    }
    QCoro::Task<Health> health() override { co_return state; }

    Health state{true, false, false, 0};
    SharingGate flushGate;
    int flushes = 0;
};

// A session with a fixed script and user. The access is read at each state() call, so a test can
// change it on a live session, while the role stays root.
class FakeSharedSession final : public CloudSharedSession {
public:
    FakeSharedSession(QString id, QString user, NativeSharedAccess access = NativeSharedAccess::Edit)
        : m_id(std::move(id))
        , m_user(std::move(user))
        , access(access)
    {}
    QString documentId() const override { return m_id; }
    QString userId() const override { return m_user; }
    State state() const override { return {access, NativeSharedRole::root}; }
    std::shared_ptr<CloudSharedEngine> engine() const override { return sharedEngine; }

    QString m_id;
    QString m_user;
    NativeSharedAccess access;
    // One engine for the session's whole life, so the flushes a test counts here are those made
    // through engine().
    std::shared_ptr<FakeSharedEngine> sharedEngine = std::make_shared<FakeSharedEngine>();
};

// A shared script's window on a fake session (named apart from the document fixture's FakeSharedWindow, which
// the cloud storage's tests in this program use).
class FakeSessionWindow final : public DocumentSharedWindow {
public:
    explicit FakeSessionWindow(std::shared_ptr<FakeSharedSession> session)
        : session(std::move(session))
    {
        // The window's policy starts at Edit whatever access its session was given. A test of a
        // read-only window has to update the reading itself.
        reading.update(NativeSharedAccess::Edit, true, false);
    }
    const NativeSharedPolicyReading& policy() const override { return reading; }
    QString statusLabel() const override { return QStringLiteral("Shared"); }
    void observe(QObject*) override { ++observed; }
    QCoro::Task<bool> asksBeforeClosing() override { co_return false; }
    QCoro::Task<void> close() override { co_return; }

    std::shared_ptr<FakeSharedSession> session;
    NativeSharedPolicyReading reading;
    int observed = 0;
};

class FakeSharedSessions final : public CloudSharedSessions {
public:
    QCoro::Task<std::shared_ptr<CloudSharedSession>> open(NativeSharedLibraryRow row, QString userId) override
    {
        // Recorded before the gate, so an open that is held or fails is listed too.
        opens.append(row.id);
        auto passing = openGate.pass();
        co_await passing;
        // Read after the gate, as is the access below: a test can close the gate, start an open,
        // and only then decide how it ends. A failed open answers a null session, not an error.
        if (failOpen)
            co_return std::shared_ptr<CloudSharedSession>();
        co_return std::make_shared<FakeSharedSession>(row.id, userId, access);
    }
    void becomeShared(ScreenplayDocument& document, std::shared_ptr<CloudSharedSession> session,
                      const NativeSharedLibraryRow&, std::optional<CloudSharedEngine::Opened>) override
    {
        // The cast is unchecked, so the session must be one of these fakes, as those from open()
        // are. The row and the opened contents are ignored.
        bind(document, std::static_pointer_cast<FakeSharedSession>(session));
    }
    std::shared_ptr<CloudSharedSession> sessionOf(const ScreenplayDocument& document) const override
    {
        // A document without a shared window gives a null pointer here, and the cast of null is
        // null, so both that and a foreign window answer no session.
        auto* window = dynamic_cast<FakeSessionWindow*>(document.sharedWindow());
        return window ? window->session : nullptr;
    }
    // Static, so the fixture can put a document behind a session directly, without an open being
    // recorded.
    static void bind(ScreenplayDocument& document, std::shared_ptr<FakeSharedSession> session)
    {
        SharedScriptStorage::moveIn(document, std::make_shared<FakeSessionWindow>(std::move(session)));
    }

    QStringList opens;
    bool failOpen = false;
    NativeSharedAccess access = NativeSharedAccess::Edit;
    SharingGate openGate;
};

class FakeStrandedDrafts final : public CloudStrandedDrafts {
public:
    QCoro::Task<std::expected<CloudStrandedImport, NativeAnyError>>
    importDraft(QuirewellDocumentModel draft, std::optional<QuirewellDocumentModel>,
                std::shared_ptr<CloudSharedEngine>) override
    {
        // The draft is kept before the outcome is chosen, so a failed import still shows what was
        // handed over.
        imported.append(draft);
        if (importFails)
            co_return std::unexpected(NativeAnyError(NativeCancellationError{}));
        co_return result;
    }
    QCoro::Task<std::expected<bool, NativeAnyError>> unimportedChanges(std::shared_ptr<CloudSharedEngine>,
                                                                       QuirewellDocumentModel,
                                                                       std::optional<QuirewellDocumentModel>) override
    {
        // A check that could not be made is an error, apart from one that ran and answers through
        // stillMissing whether changes are left.
        if (checkFails)
            co_return std::unexpected(NativeAnyError(NativeCancellationError{}));
        co_return stillMissing;
    }

    QList<QuirewellDocumentModel> imported;
    CloudStrandedImport result{true, 0};
    bool importFails = false;
    bool checkFails = false;
    bool stillMissing = false;
};

class FakeFirstShare final : public CloudFirstShare {
public:
    QCoro::Task<NativeFirstShareResult> share(Request request) override
    {
        requests.append(request);
        auto passing = gate.pass();
        co_await passing;
        // The flush runs only when the test asks for it and the request carries one, and its
        // answer is kept in `flushes`. It comes after the gate and before the result is picked.
        if (callFlush && request.flush) {
            auto flushing = request.flush();
            flushes.append(co_await flushing);
        }
        // Results are used up in order, one a call. With one queued, the first share gets it and
        // the second gets Unavailable, as does a share with none queued.
        const NativeFirstShareResult result =
            results.isEmpty() ? NativeFirstShareResult{NativeFirstShareResult::Unavailable{}} : results.takeFirst();
        co_return result;
    }

    QList<Request> requests;
    QList<NativeFirstShareResult> results;
    QList<NativeFirstShareFlush> flushes;
    bool callFlush = false;
    SharingGate gate;
};

// The coordinator as the operations see it: one account's stores on disk, the syncs it made, and the
// documents it finds open.
class FakeSharingHost final : public CloudSharingHost {
public:
    std::optional<Account> account() override
    {
        if (signedOut)
            return std::nullopt;
        return Account{QStringLiteral("user-1"), store, copies};
    }
    // An id without a sync answers a null pointer.
    std::shared_ptr<NativeCloudScriptSync> sync(const QString& documentId) override { return syncs.value(documentId); }
    // Only noted: the sync stays in `syncs`, so a later sync() call for the same id still finds
    // it.
    void forgetSync(const QString& documentId) override { forgotten.append(documentId); }
    void refreshQueueDepth() override { ++queueRecounts; }
    void updateLive() override { ++liveUpdates; }
    bool collaborationEnabled() const override { return collaboration; }
    NativeAnalytics* analytics() const override { return events; }
    const CloudSharingServices& services() const override { return shared; }
    ScreenplayDocument* openDocument(const QString& documentId) override
    {
        for (ScreenplayDocument* document : documents) {
            // The list holds guarded pointers, so a deleted document reads as null and is skipped,
            // as is one that was closed but not yet deleted. The script must also be kept in the
            // cloud under this id.
            if (document && !document->isClosed() && document->storage() == NativeScriptStorage::Cloud
                && document->model().id == documentId)
                return document;
        }
        return nullptr;
    }
    ScreenplayDocument* openSharedDocument(const QString& documentId, const QString& userId) override
    {
        for (ScreenplayDocument* document : documents) {
            auto* window = document && !document->isClosed()
                ? dynamic_cast<FakeSessionWindow*>(document->sharedWindow())
                : nullptr;
            // Both the script and the user must match: the same shared script open for another
            // account is not this one.
            if (window && window->session->documentId() == documentId && window->session->userId() == userId)
                return document;
        }
        return nullptr;
    }
    void bringSharedForward(ScreenplayDocument& document) override { broughtForward.append(&document); }
    QCoro::Task<std::expected<void, NativeAnyError>> moveToCloud(ScreenplayDocument& document) override
    {
        // Counts attempts, so a move that fails is included.
        ++moves;
        if (!moveWorks)
            co_return std::unexpected(NativeAnyError(NativeCancellationError{}));
        // The new cloud storage is given no sync object. An operation that needs one gets it from
        // sync().
        document.setStorage(std::make_unique<CloudScriptStorage>(document.storageHost()));
        co_return {};
    }

    std::shared_ptr<NativeCloudScriptStore> store;
    std::shared_ptr<NativeCloudCopyStore> copies;
    QHash<QString, std::shared_ptr<NativeCloudScriptSync>> syncs;
    QList<QPointer<ScreenplayDocument>> documents;
    CloudSharingServices shared;
    // The book the operations ask for share sheets in (the fixture hands it in with `shared`).
    NativeShareSheetRequests sheetRequests;
    NativeAnalytics* events = nullptr;
    bool signedOut = false;
    bool collaboration = true;
    bool moveWorks = true;
    int moves = 0;
    QStringList forgotten;
    int queueRecounts = 0;
    int liveUpdates = 0;
    // Kept to compare by address; the entries do not become null when a document is deleted,
    // unlike those in `documents`.
    QList<ScreenplayDocument*> broughtForward;
};
