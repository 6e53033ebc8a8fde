#pragma once

#include "cloud/sync/NativeCloudSyncContext.h"
#include "cloud/sync/NativeStrandedCopy.h"
#include "crypto/E2EEKey.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "document/NativeCloudScriptSyncStatus.h"
#include "model/QuirewellDocumentModel.h"
#include "platform/Async.h"
#include "errors/NativeAnyError.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <concepts>
#include <expected>
#include <memory>
#include <optional>

class NativeCloudScriptSync;
struct NativeCloudRow;
struct NativeCloudScriptRecord;
struct NativeQueuedSave;

// Does the sync work of one open private cloud script: seals each version into the outbox, uploads
// waiting saves, adopts or merges what the service holds, and publishes the outcome into its sync object.
//
// Lives on the main thread and is held by shared pointers (its sync object and the coordinator); every
// operation keeps it alive until the operation ends. Its state is touched one step at a time on the main
// thread, and it is reentrant at every co_await: operations read the record and the outbox again after
// each wait, and the flags isUploading, wantsAnotherPass and deferredCheck, not locks, keep upload passes
// and remote checks apart. Store calls, coding, hashing, sealing and opening run on the engine's own
// serial executor; network calls go through the context's service client.
//
// Operations that can fail give a Result; upload and check failures end in handle(), which publishes.
class NativeCloudSyncEngine : public QObject, public std::enable_shared_from_this<NativeCloudSyncEngine> {
    Q_OBJECT
public:
    template<typename T> using Result = std::expected<T, NativeAnyError>;
    using Key = CloudLibraryDecryption::Key;

    NativeCloudSyncEngine(QString documentId, NativeCloudSyncContext context);
    ~NativeCloudSyncEngine() override;

    // The owning sync object, held weakly; its initialiser calls this before anything else reaches the engine.
    template<typename Owner>
        requires std::same_as<Owner, NativeCloudScriptSync>
    void attach(Owner* owner)
    {
        m_owner = owner;
    }

    // Seals `model` for the record's revision plus 1 and writes it to the outbox; none when the model is
    // already in the cloud and nothing of the script waits. Fails with locked, notInCloud, a sealing or an
    // outbox error, and then nothing was queued.
    QCoro::Task<Result<std::optional<NativeQueuedSave>>> enqueue(QuirewellDocumentModel model);
    // Returns after a pass of its own and one full check.
    QCoro::Task<> settle();
    // Returns once neither an upload pass nor a remote check runs.
    QCoro::Task<> waitUntilIdle();
    // Runs one upload pass, or asks the running one for another.
    QCoro::Task<> sync();
    // Looks for a revision newer than the record's; `atLeast` is one a caller knows to exist.
    QCoro::Task<> checkForChanges(std::optional<qint64> atLeast);
    // The version a window opening the script should show now.
    QCoro::Task<Result<QuirewellDocumentModel>> latestModel();
    // Shows a conflict notice recorded while no window showed the script.
    QCoro::Task<> showPendingNotice();
    bool isMovedToShared() const { return m_movedToShared; }
    // Whether an upload pass runs now.
    bool isUploading() const { return m_isUploading; }
    // The newest save stranded when the script became shared, with its base; none when nothing waits.
    QCoro::Task<Result<std::optional<NativeStrandedCopy>>> strandedCopy();
    // Drops the stranded saves through `through`; with nothing left, the record and local copy as well.
    QCoro::Task<> letGoOfStranded(qint64 through);

    const QString& documentId() const { return m_documentId; }
    const NativeCloudSyncContext& context() const { return m_context; }

    // --- The engine's own steps, used by its operations (and driven directly by tests) ---

    // The window's model with the owner's localChanges, read together; none without owner or window.
    struct HostSnapshot {
        QuirewellDocumentModel model;
        qint64 changes = 0;
    };
    std::optional<HostSnapshot> hostSnapshot() const;

    // Uploading waiting saves.
    QCoro::Task<> uploadWaitingSaves();
    QCoro::Task<Result<NativeQueuedSave>> readyToSend(NativeQueuedSave save, NativeCloudScriptRecord record, Key key);
    QCoro::Task<Result<void>> landed(NativeQueuedSave save, NativeCloudRow row, Key key);
    QCoro::Task<Result<void>> resolveConflict(NativeQueuedSave save, NativeCloudRow remote, Key key);
    // The failure path of one save: a save that never left this computer is unmarked, then handle().
    QCoro::Task<> failed(NativeAnyError error, NativeQueuedSave offered, std::optional<NativeQueuedSave> sent);
    // Saves of a script without a record go, once their newest text is kept as a file (or a window shows it).
    QCoro::Task<> dropSavesWithoutRecord(Key key);
    // Failures that happened before a request left this computer: the service cannot have the save.
    static const QSet<QNetworkReply::NetworkError>& neverSentCodes();

    // Remote checks.
    QCoro::Task<> performCheck(qint64 known, NativeCloudScriptRecord record, Key key, QString token);

    // Integrating a remote version.
    QCoro::Task<Result<void>> integrate(NativeCloudRow remote, QuirewellDocumentModel remoteModel,
                                        std::optional<QuirewellDocumentModel> base, Key key);
    // True when the row is this computer's own save whose answer was lost (an attempted save that lands
    // at the row's revision with the row's content): the row is adopted and the saves through that one
    // go, the later ones waiting to be sealed again onto it. False changes nothing.
    QCoro::Task<Result<bool>> ownSaveLanded(NativeCloudRow remote, QuirewellDocumentModel remoteModel, Key key);

    // Adopting rows, removed and moved scripts, failures.
    // A row that does not open. Only damaged bytes (content or wrapped key that is no envelope, or does
    // not authenticate) are saved over: the row is first kept as a file (NativeKeptCloudRow), then the
    // record moves to its revision holding this computer's text (the window's, the newest waiting save's or
    // the record's; under a new document key when the wrapped key was damaged), which is queued to go over
    // it, and a window shows damagedRowNotice(). True when so. A newer client's row fails with
    // updateRequired and stops this engine's saves until a row opens again; false, with nothing changed,
    // for a row that is another key's or another script's.
    QCoro::Task<Result<bool>> saveOverDamagedRow(NativeCloudRow row, Key key);
    static QString damagedRowNotice(const QString& keptAt);
    // Saves wait: the service holds a row a newer client wrote.
    bool needsUpdate() const { return m_needsUpdate; }
    // Until when the service asked that no save be sent; none when it did not (or that time has passed).
    std::optional<QDateTime> sendNotBefore() const;
    // What a pass makes of a row it could not open: nothing to fail when it was damaged and is now to be
    // saved over, else the failure itself.
    QCoro::Task<Result<void>> overDamaged(NativeCloudRow row, NativeAnyError failure, Key key);
    QCoro::Task<Result<void>> adopt(NativeCloudRow row, Key key);
    QCoro::Task<> cloudCopyGone(Key key);
    QCoro::Task<> handle(NativeAnyError error);
    QCoro::Task<> movedAway();
    // Network failures that mean this computer is offline.
    static const QSet<QNetworkReply::NetworkError>& offlineCodes();

    // Sealing and opening.
    QCoro::Task<Result<E2EEKey>> documentKey(QString wrapped, Key key);
    QCoro::Task<Result<NativeSealedDocument>> seal(QuirewellDocumentModel model, qint64 revision, QString wrappedDek,
                                                   Key key);
    QCoro::Task<Result<QuirewellDocumentModel>> open(NativeCloudRow row, Key key);
    QCoro::Task<Result<QuirewellDocumentModel>> baseModel(NativeCloudScriptRecord record, Key key);
    QCoro::Task<Result<std::optional<QuirewellDocumentModel>>> newestWaitingModel(Key key);
    QCoro::Task<> keepCopy(NativeSealedDocument sealed, qint64 revision, QString userId);
    QCoro::Task<> keepCopy(NativeCloudRow row, Key key);
    // Opens sealed content presented at `revision` and checks that the script inside is this one: the
    // one way a row, the record and a queued save open.
    QCoro::Task<Result<QuirewellDocumentModel>> openSealed(QString wrappedDek, QString contentCt, qint64 revision,
                                                           Key key);
    // A row the service holds unencrypted (a script saved before the account turned encryption on), read
    // as a script with this script's id.
    QCoro::Task<Result<QuirewellDocumentModel>> openPlaintext(NativeCloudRow row);
    // A new document key for this script, wrapped under the account key; heldKey is not touched.
    QCoro::Task<Result<QString>> newWrappedDek(Key key);
    // The content hash of a model, worked out on the executor.
    QCoro::Task<QString> contentHash(QuirewellDocumentModel model);

    // Now on the sync object's clock (the system's once the owner is gone).
    QDateTime now() const;

    // Publishing into the owner; each is skipped when the owner is gone.
    NativeCloudScriptSync* owner() const;
    void publishStatus(const NativeCloudScriptSyncStatus& status);
    // Why the context's key is not at hand: the scripts are locked unless the context says otherwise.
    NativeAnyError whyNoKey() const;
    void publishLastSyncedAt();
    // Counts the script's queued saves and publishes the count as the owner's waitingSaves.
    QCoro::Task<> refreshWaitingSaves();

    // Runs `job` on the engine's serial executor (store calls, coding, hashing, sealing); the job must
    // capture values, never the engine's state.
    template<typename F> auto off(F job) { return runOn(*m_executor, std::move(job)); }

private:
    struct HeldKey {
        QString wrapped;
        E2EEKey key;
    };

    const QString m_documentId;
    const NativeCloudSyncContext m_context;
    QPointer<QObject> m_owner;
    // An upload pass, or a remote check, is running.
    bool m_isUploading = false;
    // A pass was asked for while one was running.
    bool m_wantsAnotherPass = false;
    // The highest revision a check was asked for while the engine was busy.
    std::optional<qint64> m_deferredCheck;
    // The last document key unwrapped and the wrapped text it came from.
    std::optional<HeldKey> m_heldKey;
    // Content hash of the newest model this engine queued or took from the cloud.
    std::optional<QString> m_lastKnownHash;
    // Set once when the script became a shared script; never cleared.
    bool m_movedToShared = false;
    // The service holds a row of a newer client: nothing is sent until a row opens again.
    bool m_needsUpdate = false;
    // The service asked (Retry-After) that no save be sent before this time, on the sync object's clock.
    std::optional<QDateTime> m_sendNotBefore;
    std::unique_ptr<SerialExecutor> m_executor;
};
