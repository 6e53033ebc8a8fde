#pragma once

#include "cloud/sharing/CloudSharingServices.h"
#include "cloud/sharing/NativeShareEnvironment.h"
#include "cloud/sharing/NativeShareOutcome.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

class NativeAnalytics;
class NativeCloudCopyStore;
class NativeCloudScriptStore;
class NativeCloudScriptSync;
class NativeCloudSyncEngine;
class ScreenplayDocument;

// What the share operations use of the coordinator: its account stores, its sync objects, its open
// windows and its neighbours. The coordinator answers it. Main thread only.
class CloudSharingHost {
public:
    struct Account {
        QString userId;
        std::shared_ptr<NativeCloudScriptStore> store;
        std::shared_ptr<NativeCloudCopyStore> copies;
    };

    virtual ~CloudSharingHost() = default;

    // The signed-in, unlocked account's stores; none otherwise.
    virtual std::optional<Account> account() = 0;
    // The script's sync object, made when there is none yet; none without an account.
    virtual std::shared_ptr<NativeCloudScriptSync> sync(const QString& documentId) = 0;
    // Clears the host of the script's sync object, if one is kept, and stops keeping it.
    virtual void forgetSync(const QString& documentId) = 0;
    virtual void refreshQueueDepth() = 0;
    virtual void updateLive() = 0;
    virtual bool collaborationEnabled() const = 0;
    virtual NativeAnalytics* analytics() const = 0;
    // The application's share services; parts may be missing.
    virtual const CloudSharingServices& services() const = 0;

    // The open private cloud script with that model id.
    virtual ScreenplayDocument* openDocument(const QString& documentId) = 0;
    // The open shared script of that id and user whose window is not closing.
    virtual ScreenplayDocument* openSharedDocument(const QString& documentId, const QString& userId) = 0;
    virtual void bringSharedForward(ScreenplayDocument& document) = 0;
    // Moves a script on this computer into the cloud.
    virtual QCoro::Task<std::expected<void, NativeAnyError>> moveToCloud(ScreenplayDocument& document) = 0;
};

// Follow and take-in state kept for the whole run of the application. Main thread only.
namespace NativeStrandedImports {
// Ids with a take-in (or its let-go) under way.
QSet<QString>& running();
} // namespace NativeStrandedImports

namespace NativeSharedFollows {
QSet<QString>& running();
// Ids whose last follow failed, tried again when the network returns.
QSet<QString>& waiting();
} // namespace NativeSharedFollows

// The first share of a private script, the follow of one that became shared elsewhere and the take-in of
// the saves it stranded. These are operations of the cloud sync coordinator; it keeps one of these over
// itself as their host. Failures never leave an operation: they become texts the windows show.
// Main thread only; every operation re-reads the document's sync and record after each wait.
class NativeCloudSharing final : public QObject {
    Q_OBJECT

public:
    // The notice of a private window whose follow failed.
    static inline const QString waitingNotice =
        QStringLiteral("Your changes are saved on this device and go up when you're back online.");
    // The texts told as a script's changes from before it was shared are taken in.
    static QString keptUntilEditable();
    static QString keptForNow();
    static QString bothVersions();
    static QString takenIn();

    explicit NativeCloudSharing(std::shared_ptr<CloudSharingHost> host, QObject* parent = nullptr);
    ~NativeCloudSharing() override;

    const std::shared_ptr<CloudSharingHost>& host() const { return m_host; }

    // ---- First share
    // The Share button: checks, then one run; the outcome shows in the document's shareProgress.
    QCoro::Task<void> share(QPointer<ScreenplayDocument> document);
    QCoro::Task<NativeShareOutcome> shareNow(QPointer<ScreenplayDocument> document);
    QCoro::Task<NativeFirstShareFlush> flushForShare(QPointer<ScreenplayDocument> document, qint64 from);
    QCoro::Task<bool> becomeShared(QPointer<ScreenplayDocument> document, NativeSharedLibraryRow row, QString userId);

    // ---- Stranded saves
    QCoro::Task<std::optional<QString>> takeInStranded(std::shared_ptr<CloudSharedSession> session);
    void forgetSharedPrivateScript(const QString& documentId);
    // Completes when the newest let-go task has ended (at once when none runs).
    QCoro::Task<void> lastStrandedLetGo();

    // ---- Following
    void scriptMovedToShared(const QString& documentId);
    QCoro::Task<ScreenplayDocument*> followToShared(QString documentId, std::optional<NativeSharedLibraryRow> row);
    QCoro::Task<void> retryWaitingFollows();

Q_SIGNALS:
    // A let-go task ended.
    void strandedLetGoEnded();
    // The cloud library lost or gained a script.
    void cloudLibraryNeedsRefresh();
    // The first-share operation gave the private script a new id.
    void documentReidentified(const QString& documentId);

private:
    struct LetGo;

    static QCoro::Task<void> letGo(QPointer<NativeCloudSharing> self, QString documentId,
                                   std::shared_ptr<CloudSharedEngine> shared,
                                   std::shared_ptr<NativeCloudSyncEngine> privateEngine, qint64 through,
                                   std::shared_ptr<LetGo> task);
    QCoro::Task<NativeShareOutcome> attempt(QPointer<ScreenplayDocument> document, NativeShareEnvironment env,
                                            NativeShareEnvironment::Account account,
                                            NativeShareEnvironment::AccountKey key,
                                            NativeShareEnvironment::IdentityKeyPair identity);
    ScreenplayDocument* followFailed(ScreenplayDocument& document);
    static void retire(ScreenplayDocument& document);
    void postLibraryRefresh();

    std::shared_ptr<CloudSharingHost> m_host;
    std::shared_ptr<LetGo> m_lastLetGo;
};
