#pragma once

#include "shared_keys/NativeMemberKeyStates.h"
#include "shared_keys/NativeVerifyTarget.h"
#include "service/NativeAccessRequest.h"
#include "errors/NativeAnyError.h"
#include "service/NativeCollaborationEnums.h"
#include "service/NativeSharedMember.h"
#include "shared_sheet/NativeShareSheetModel.h"
#include "shared_sheet/NativeShareSheetRow.h"
#include "shared_session/NativeSharedSessionState.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class NativeSafetyCodeCache;
class NativeShareSheetSession;
class NativeVerifyController;

// The share sheet of one shared script: what the writer is doing in it (chips, role, question, page),
// a mirror of the session's member list, and what it fetches again when the list changes (access
// requests, key marks, what the record says of each member). Main thread; `changed` after every change of
// a published value. Held through std::shared_ptr: its tasks hold it until they end.
class NativeShareSheetController final : public QObject,
                                         public std::enable_shared_from_this<NativeShareSheetController> {
    Q_OBJECT

public:
    struct Page {
        struct Members {
            friend bool operator==(Members, Members) { return true; }
        };
        std::variant<NativeVerifyTarget, Members> value = Members{};
        bool isMembers() const { return std::holds_alternative<Members>(value); }
        friend bool operator==(const Page&, const Page&) = default;
    };

    struct Question {
        struct Remove {
            NativeShareSheetRow row;
            friend bool operator==(const Remove&, const Remove&) = default;
        };
        struct Transfer {
            NativeShareSheetRow row;
            friend bool operator==(const Transfer&, const Transfer&) = default;
        };
        struct Leave {
            friend bool operator==(Leave, Leave) { return true; }
        };
        struct Trash {
            friend bool operator==(Trash, Trash) { return true; }
        };
        std::variant<Remove, Transfer, Leave, Trash> value;
        // The sentence the question box asks.
        QString text() const;
        friend bool operator==(const Question&, const Question&) = default;
    };

    // What leaving needs of the window: hand over held edits, whether any are still held, and what to
    // do once the writer has left.
    struct Actions {
        std::function<QCoro::Task<void>()> sendHeld;
        std::function<bool()> holdsUnsent;
        std::function<void()> onLeft;
    };

    // Subscribes to the session's state and takes the current one before returning. Safety codes come from
    // `cache` (the application's, kept until sign-out), or from a cache of the sheet's own when none is given.
    static std::shared_ptr<NativeShareSheetController> make(std::shared_ptr<NativeShareSheetSession> session,
                                                            Actions actions, NativeSafetyCodeCache* cache = nullptr);
    ~NativeShareSheetController() override;

    const QUuid& id() const { return m_id; }
    const std::shared_ptr<NativeShareSheetSession>& session() const { return m_session; }

    // ---- published values
    const QString& draft() const { return m_draft; }
    const QStringList& chips() const { return m_chips; }
    NativeInviteRole role() const { return m_role; }
    const std::optional<QString>& error() const { return m_error; }
    bool busy() const { return m_busy; }
    const std::optional<Question>& question() const { return m_question; }
    const Page& page() const { return m_page; }
    const std::shared_ptr<NativeVerifyController>& verifyController() const { return m_verifyController; }
    const QList<NativeSharedMember>& members() const { return m_members; }
    const NativeMemberKeyStates& keys() const { return m_keys; }
    const QHash<QString, QString>& inviters() const { return m_inviters; }
    const std::optional<QSet<QString>>& recordedMembers() const { return m_recordedMembers; }
    const QList<NativeAccessRequest>& requests() const { return m_requests; }

    // What the views write directly.
    void setChips(QStringList chips);
    void setRole(NativeInviteRole role);
    void setQuestion(std::optional<Question> question);
    void setError(std::optional<QString> error);

    // ---- derived values
    NativeShareSheetModel model(bool dark) const;
    NativeInviteRole inviteRole() const;
    QStringList invalid() const;
    bool canInvite() const;
    std::optional<QString> fieldMessage() const;
    bool answersRequests() const;
    bool trashes() const;

    // ---- operations
    void take(const QString& typed, bool all);
    void removeLastChip();
    QCoro::Task<void> submit();
    QCoro::Task<void> invite();
    QCoro::Task<void> perform(NativeMemberAction action, NativeShareSheetRow row);
    QCoro::Task<void> confirm();
    QCoro::Task<void> answer(NativeAccessRequest request, bool approve);
    void closeVerify();

    // ---- the session binding
    void take(const NativeSharedSessionState& state);
    QCoro::Task<void> refreshRequests();
    QCoro::Task<void> refreshKeys();
    QCoro::Task<void> refreshRecord();

    static QString requestSignature(const NativeSharedSessionState& state);
    static QString keySignature(const NativeSharedSessionState& state);
    static QString recordSignature(const NativeSharedSessionState& state);

Q_SIGNALS:
    void changed();

private:
    NativeShareSheetController(std::shared_ptr<NativeShareSheetSession> session, Actions actions,
                               std::shared_ptr<NativeSafetyCodeCache> ownCache, NativeSafetyCodeCache& cache);

    using Work = std::function<QCoro::Task<std::expected<void, NativeAnyError>>()>;
    // One operation at a time: dropped while busy; clears the error, shows a failure, ends not busy.
    QCoro::Task<void> busyRule(Work work);
    QCoro::Task<std::expected<void, NativeAnyError>> leave(bool discarding);
    QCoro::Task<std::expected<void, NativeAnyError>> inviteBatches();
    // Starts a refresh as a task of its own at the next turn of the event loop.
    void later(QCoro::Task<void> (NativeShareSheetController::*refresh)());

    QUuid m_id = QUuid::createUuid();
    std::shared_ptr<NativeShareSheetSession> m_session;
    std::shared_ptr<NativeSafetyCodeCache> m_ownCache;
    NativeSafetyCodeCache& m_cache;
    Actions m_actions;
    QMetaObject::Connection m_watch;

    QString m_draft;
    QStringList m_chips;
    NativeInviteRole m_role = NativeInviteRole::editor;
    std::optional<QString> m_error;
    bool m_busy = false;
    std::optional<Question> m_question;
    Page m_page;
    std::shared_ptr<NativeVerifyController> m_verifyController;
    QList<NativeSharedMember> m_members;
    NativeMemberKeyStates m_keys;
    QHash<QString, QString> m_inviters;
    std::optional<QSet<QString>> m_recordedMembers;
    QList<NativeAccessRequest> m_requests;

    std::optional<QString> m_requestSignature;
    QString m_keySignature;
    QString m_recordSignature;
    // Each refresh kind numbers its runs; a result older than the newest run started is dropped, so a
    // slow refresh never overwrites a newer one (nor brings back a request just answered).
    quint64 m_requestRuns = 0;
    quint64 m_keyRuns = 0;
    quint64 m_recordRuns = 0;
};
