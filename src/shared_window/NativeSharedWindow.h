#pragma once

#include "automerge/AutomergeHeads.h"
#include "document/NativeSharedPolicyReading.h"
#include "document/DocumentSharedWindow.h"
#include "editor/ScreenplaySharedDrivers.h"
#include "model/QuirewellDocumentModel.h"
#include "service/NativeSharedLibraryRow.h"
#include "shared_adapters/binding/NativeSharedEditorBinding.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/model/NativeDocumentFields.h"
#include "shared_session/NativeSharedSessionState.h"
#include "shared_session/NativeSignOutParticipant.h"
#include "shared_window/NativeSharedStatusView.h"
#include "shared_window/NativeSharedWindowHooks.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class NativeAttributionModel;
class NativeSharedBoardSync;
class NativeSharedBoardWindow;
class NativeSharedBoardSide;
class NativeSharedClock;
class NativeSharedEngines;
class NativeSharedFieldSync;
class NativeSharedMetaUploader;
class NativeSharedMoment;
class NativeSharedSession;
class ScreenplayDocument;

// The binding of a shared script's document window to one open shared session. It builds the adapters
// that keep the editor text, the title-page fields, the beat board and the sealed summary in step with
// the session's engine; turns every published session state into the status shown, the editable flag
// and the lock-protected policy reading the document's access policy consults; reopens its session after
// a sign-in and closes it in bounded time. The document holds it (sharedWindow) and it holds the
// document weakly; subscriptions and tasks hold it weakly, except its close task. Main thread.
class NativeSharedWindow final : public QObject,
                                 public DocumentSharedWindow,
                                 public NativeSharedEditorWindow,
                                 public NativeSignOutParticipant,
                                 public std::enable_shared_from_this<NativeSharedWindow> {
    Q_OBJECT

public:
    using Opened = NativeSharedDocumentEngine::Opened;

    // ---- the document's side

    // Makes `document` a shared script window bound to `session`: its model, name and file type, a new
    // window installed as its shared window, the binding built at once when `opened` is given. The window
    // keeps `hooks` (none: no summary, buttons that do nothing) and reads them at each use.
    static std::shared_ptr<NativeSharedWindow>
    becomeShared(ScreenplayDocument& document, std::shared_ptr<NativeSharedSession> session, NativeSharedLibraryRow row,
                 std::shared_ptr<NativeSharedEngines> engines, std::shared_ptr<const NativeSharedWindowHooks> hooks,
                 std::optional<Opened> opened);
    // The document's shared window, or none.
    static NativeSharedWindow* of(const ScreenplayDocument& document);
    // The session of the document's shared window, or none when the document is not shared.
    static std::shared_ptr<NativeSharedSession> shared(const ScreenplayDocument& document);

    ~NativeSharedWindow() override;

    // ---- published values
    const std::shared_ptr<NativeSharedSession>& currentSession() const { return m_session; }
    const NativeSharedLibraryRow& row() const { return m_row; }
    const NativeSharedStatusView& view() const { return m_view; }
    bool editable() const { return m_editable; }
    const std::optional<QString>& editorNotice() const { return m_editorNotice; }
    // The symbol drawn beside it: the clipboard for what the editor says of a paste, unless given.
    const QString& editorNoticeSymbol() const { return m_editorNoticeSymbol; }
    void setEditorNotice(std::optional<QString> notice, QString symbol = QStringLiteral("doc.on.clipboard"));
    const std::optional<QString>& boardNotice() const;
    void setBoardNotice(std::optional<QString> notice);
    QSet<QString> restoredCards() const;
    // Whether the unsent text of a removed script is still shown, read-only, until the window closes.
    bool keepsUnsentText() const { return m_keepsUnsent; }

    // ---- the adapters (stopped, not released, after a close)
    const std::shared_ptr<NativeSharedEditorBinding>& binding() const { return m_binding; }
    const std::shared_ptr<NativeSharedFieldSync>& fields() const { return m_fields; }
    NativeSharedBoardSync* board() const { return m_board.get(); }
    NativeSharedBoardWindow& boardWindow() const { return *m_boardWindow; }
    // The board's side for the document's card operations, and the session whose presence it shows.
    DocumentSharedBoard* beatBoard() const override;
    QObject* boardSession() const override;
    const std::shared_ptr<NativeSharedMetaUploader>& meta() const { return m_meta; }
    ScreenplayDocument* document() const;
    bool isCleared() const { return m_cleared; }
    bool isClosing() const { return m_closing != nullptr; }
    bool isReopening() const { return m_reopening != nullptr; }
    bool isWaitingForDocument() const { return bool(m_waitingForDocument); }
    bool isReadingDocument() const { return m_readingDocument; }

    // Turns a session state (none: the session's current one) into the status, the editable flag and
    // the policy reading; lets go of a removed script; tells the document of a first blocking state.
    void refresh(std::optional<NativeSharedSessionState> state = std::nullopt);

    // The beat keys of the cards in `beats` (cards without a usable id are left out), whose restored
    // marks the window reads when it binds.
    static QSet<QString> beatKeys(const JSONArray& beats);

    // ---- lifecycle
    void perform(NativeSharedStatusView::Action action);
    // Starts one reopen when none runs and no close has begun.
    void reopen();
    // Waits on the running reopen, if any (for callers that must see it through).
    QCoro::Task<void> reopened();
    // Races a task's end against `seconds` on `clock`; returns at the first. The task is not cancelled.
    static QCoro::Task<void> waitAtMost(double seconds, std::shared_ptr<NativeSharedClock> clock,
                                        std::shared_ptr<NativeSharedMoment> done);
    static constexpr double closeWait = 3.0;
    // Above the editor once this computer's record of the script was set aside (the bytes stay kept beside it).
    static constexpr const char* recordSetAsideNotice =
        "This computer's copy of this script couldn't be read, so it was set aside and the script was read again "
        "from Quirewell.";

    // ---- DocumentSharedWindow
    const NativeSharedPolicyReading& policy() const override { return m_policy; }
    QString statusLabel() const override { return m_view.label; }
    std::optional<QString> sharedDocumentID() const override;
    // Watches `window` becoming the active window: the session catches up (pull, relay).
    void observe(QObject* window) override;
    QCoro::Task<bool> asksBeforeClosing() override;
    // Starts the close if it has not started; returns when it has finished or after 3 s.
    QCoro::Task<void> close() override;
    bool rowAllowsListenAndAnalysis() const override { return m_row.listenAndAnalysisAllowed; }
    std::optional<bool> sessionAllowsListenAndAnalysis() const override;
    std::function<void()> watchSession(std::function<void()> changed) override;
    void refetchRow() override;

    // ---- NativeSharedEditorWindow
    const void* session() const override { return m_session.get(); }
    std::unique_ptr<ScreenplaySharedPresence> makePresence(ScreenplayTextView& textView) override;
    // The attribution model of the current session, made on first use and anew after a reopen.
    NativeAttributionModel* attributionModel() const;
    const void* attribution() const override { return attributionModel(); }
    std::unique_ptr<ScreenplayAuthorColors> makeAuthorColors(ScreenplayTextView& textView) override;
    ScreenplayCollisionMarksLayer* makeMarksLayer(ScreenplayTextView& textView) override;

    // ---- NativeSignOutParticipant
    QString signOutUserId() const override;
    // Pushes what the editor binding, the field sync and the board still hold into the engine.
    QCoro::Task<void> flushHeld() override;
    QCoro::Task<void> signOut() override;

Q_SIGNALS:
    void sessionChanged();
    void viewChanged();
    void editableChanged(bool editable);
    void editorNoticeChanged();
    void boardNoticeChanged();
    void restoredCardsChanged();

private:
    NativeSharedWindow(ScreenplayDocument& document, std::shared_ptr<NativeSharedSession> session,
                       NativeSharedLibraryRow row, std::shared_ptr<NativeSharedEngines> engines,
                       std::shared_ptr<const NativeSharedWindowHooks> hooks);

    // Hands the bindings to the document's storage while it is this window's.
    void attachBindings();
    void makeBinding(const AutomergeHeads& heads, std::optional<NativeSharedEditorBinding::Carried> carried,
                     std::optional<NativeDocumentFields> fieldsBase);
    void start();
    void waitForDocument();
    void readDocument();
    static QCoro::Task<void> readTask(std::weak_ptr<NativeSharedWindow> weak,
                                      std::shared_ptr<NativeSharedSession> session);
    void letGo(bool keepText);
    void stopWaiting();
    QCoro::Task<void> stopFields();
    static QCoro::Task<void> reopenTask(std::weak_ptr<NativeSharedWindow> weak,
                                        std::shared_ptr<NativeSharedMoment> done);
    QCoro::Task<void> reopenNow();
    static QCoro::Task<void> closeTask(std::shared_ptr<NativeSharedWindow> self,
                                       std::shared_ptr<NativeSharedMoment> done);
    // Whether the window holds work the service never got: the last state not durable or with unsent
    // changes, or the binding's unsent edits.
    bool holdsUnsentWork(const NativeSharedSessionState& state) const;
    static QCoro::Task<void> settle(std::shared_ptr<NativeSharedEditorBinding> binding);

    std::shared_ptr<NativeSharedSession> m_session;
    const NativeSharedLibraryRow m_row;
    std::shared_ptr<NativeSharedEditorBinding> m_binding;
    std::optional<QString> m_editorNotice;
    QString m_editorNoticeSymbol = QStringLiteral("doc.on.clipboard");
    // The writer was told that this computer's record of the script was set aside.
    bool m_toldRecordSetAside = false;
    std::shared_ptr<NativeSharedFieldSync> m_fields;
    std::shared_ptr<NativeSharedMetaUploader> m_meta;
    // The summary follows the title and counts: their content changes, and the counts' recount.
    QMetaObject::Connection m_metaWatch;
    QMetaObject::Connection m_metaContentWatch;
    NativeSharedStatusView m_view;
    bool m_editable = false;
    std::unique_ptr<NativeSharedBoardSync> m_board;
    // The board's notice, restored and renamed cards, kept for the board code.
    std::unique_ptr<NativeSharedBoardWindow> m_boardWindow;
    std::unique_ptr<NativeSharedBoardSide> m_boardSide;
    NativeSharedPolicyReading m_policy;
    QPointer<ScreenplayDocument> m_document;
    const std::shared_ptr<NativeSharedEngines> m_engines;
    // What the application gave it (never null: none given is an empty set).
    const std::shared_ptr<const NativeSharedWindowHooks> m_hooks;
    bool m_cleared = false;
    mutable std::unique_ptr<NativeAttributionModel> m_attribution;
    QMetaObject::Connection m_watch;
    // Watches the document window becoming the active window.
    QPointer<QObject> m_keyObserver;
    std::shared_ptr<NativeSharedMoment> m_closing;
    std::shared_ptr<NativeSharedMoment> m_reopening;
    std::function<void()> m_waitingForDocument;
    bool m_readingDocument = false;
    // A removed script whose unsent text stays shown, read-only, until the window closes.
    bool m_keepsUnsent = false;
    // The last state refreshed, for the close.
    NativeSharedSessionState m_lastState;
    // Whether the engine's store held sealed batches the service had not taken, at the last state before a
    // removal (the removal deletes them with the store).
    bool m_lastQueued = false;
};
