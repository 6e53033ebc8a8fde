#pragma once

#include "analysis/NativeAnalysisAPI.h"
#include "analysis/NativeAnalysisFinding.h"

#include "model/ScreenplayElement.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeCloudNotifications.h"
#include "service/encryption/CloudLibraryDecryption.h"
#include "window/DocumentWindowTools.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class NativeAnalytics;
class NativeCloudCredentialStoring;
class NativeEncryptionController;
class NativeListenAndAnalysisPreferences;
class NativeSharedClock;
class NativeAnalysisWait;

// The deeper read of one script window: what the service holds for the script (allowance, latest and
// previous read, triage states), a read started, followed every 3 s until it finishes, its plain notes
// sealed and stored, sealed notes opened, and each note's triage. Main thread only.
//
// Work that waits is a coroutine that checks after every co_await that its result still belongs: load and
// start by `generation` (raised by invalidate()), the follow loop by its own loop number (a new follow or
// invalidate() ends it). Note ids are kept for one account key and one script id at a time.
class NativeAnalysisModel : public DocumentAnalysisModel {
    Q_OBJECT

public:
    struct Phase {
        enum class Kind {
            failed,
            idle,
            loading,
            starting,
            reading
        };
        Kind kind = Kind::idle;
        QString message; // failed

        static Phase failed(QString message) { return {Kind::failed, std::move(message)}; }
        static Phase of(Kind kind) { return {kind, {}}; }
        bool is(Kind other) const { return kind == other; }
        friend bool operator==(const Phase& a, const Phase& b)
        {
            return a.kind == b.kind && (a.kind != Kind::failed || a.message == b.message);
        }
    };

    using KeyProvider = std::function<std::optional<CloudLibraryDecryption::Key>()>;

    struct Services {
        NativeCloudAPIClient client{NativeCloudAPIClient::Reports{}}; // its maker hands in the application's reports
        NativeCloudCredentialStoring* credentials = nullptr;
        KeyProvider keyProvider;
        NativeAnalytics* analytics = nullptr;
        NativeListenAndAnalysisPreferences* consent = nullptr;
        std::shared_ptr<NativeSharedClock> clock;
        // Asked for the cloud library's lineage while the script has no id the service takes; none: nobody
        // is asked. Followed while it lives.
        QPointer<NativeCloudNotifications> notifications{};
    };

    static constexpr double pollSeconds = 3.0;
    static constexpr int retriedFailedPolls = 4;

    NativeAnalysisModel(QString documentID, Services services, QObject* parent = nullptr);
    ~NativeAnalysisModel() override;

    // The key provider over the encryption controller: its unlocked account key with the identity in use.
    static KeyProvider keyProviderOf(NativeEncryptionController& controller);
    // A lower-case UUID, alone or after "quirewell-".
    static bool isUsableDocumentID(const QString& id);

    // ---- Published (changed() after every write)
    const QList<NativeAnalysis::Finding>& structural() const { return m_structural; }
    void setStructural(QList<NativeAnalysis::Finding> findings);
    const std::optional<NativeAnalysisAPI::Allowance>& allowance() const { return m_allowance; }
    const std::optional<NativeAnalysisAPI::Run>& run() const { return m_run; }
    const std::optional<QList<NativeAnalysisAPI::ModelFinding>>& previousFindings() const { return m_previousFindings; }
    const QHash<QString, NativeAnalysis::FindingState>& states() const { return m_states; }
    NativeAnalysis::FindingState state(const QString& key) const;
    const Phase& phase() const { return m_phase; }
    const std::optional<QString>& failureSupportCode() const { return m_failureSupportCode; }
    const std::optional<QString>& notice() const { return m_notice; }
    void setNotice(const std::optional<QString>& notice);

    QString documentID() const { return m_documentID; }

    // ---- DocumentAnalysisModel
    void setDocumentID(const QString& documentID) override;
    void invalidate() override;
    void setOnSharedRefusal(std::function<void()> action) override { m_onSharedRefusal = std::move(action); }
    void setResolveIdentity(std::function<std::optional<QString>()> resolver) override
    {
        m_resolveIdentity = std::move(resolver);
    }

    // ---- Operations
    QCoro::Task<void> load();
    QCoro::Task<void> start(QList<ScreenplayElement> elements);
    // Shows `state` at once and sends it; on failure the earlier state returns with a notice.
    void mark(const QString& key, NativeAnalysis::FindingState state);

    static constexpr auto markFailedNotice = "That note could not be marked. Try again.";

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> sessionToken() const;
    void setPhase(const Phase& phase);
    void setFailure(const Phase& phase, const std::optional<QString>& supportCode);
    void capture(const QString& event, const QMap<QString, QString>& members = {});
    void follow(QString runID, QString token);
    QCoro::Task<void> followLoop(quint64 loop, QString runID, QString token);
    QCoro::Task<bool> wait(double seconds);

    // Notes and triage (NativeAnalysisModelNotes.cpp).
    QCoro::Task<NativeAnalysisAPI::Run> reveal(NativeAnalysisAPI::Run run, QString token);
    NativeAnalysisAPI::Run open(NativeAnalysisAPI::Run run, const CloudLibraryDecryption::Key& key,
                                const QString& runID) const;
    void refreshNoteIDs();
    std::optional<QString> noteID(const QString& key);
    // Forgets note ids and stored states made for another account key or script id.
    void keepNoteScope(const CloudLibraryDecryption::Key& key);
    QCoro::Task<void> runMarks(QString key);

    struct PendingMark {
        QString documentID;
        QString noteID;
        NativeAnalysis::FindingState state;
        NativeAnalysis::FindingState previous;
        QString token;
    };

    Services m_services;
    QString m_documentID;
    QList<NativeAnalysis::Finding> m_structural;
    std::optional<NativeAnalysisAPI::Allowance> m_allowance;
    std::optional<NativeAnalysisAPI::Run> m_run;
    std::optional<QList<NativeAnalysisAPI::ModelFinding>> m_previousFindings;
    QHash<QString, NativeAnalysis::FindingState> m_states;
    Phase m_phase;
    std::optional<QString> m_failureSupportCode;
    std::optional<QString> m_notice;
    std::function<std::optional<QString>()> m_resolveIdentity;
    std::function<void()> m_onSharedRefusal;

    quint64 m_followLoop = 0; // the running loop's number; 0: none
    QPointer<NativeAnalysisWait> m_waiting;
    QHash<QString, std::deque<PendingMark>> m_markQueue;
    QString m_noteScope;
    QHash<QString, QString> m_noteIDs;
    QHash<QString, NativeAnalysis::FindingState> m_storedStates;
    std::optional<QList<ScreenplayElement>> m_startedElements;
    std::optional<QDateTime> m_runStartedAt;
    qint64 m_generation = 0;
};
