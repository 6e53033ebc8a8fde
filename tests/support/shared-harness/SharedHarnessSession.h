#pragma once

// One writer's open shared script, wired from its parts the way a shared session begins and a shared
// window binds a document window to it: the engine over the writer's file store and the service, its
// events handed to subscribers in order, the relay with its bridge and presence channel, and a real
// document window with the editor, the binding, the field and board syncs and the presence overlay.
// Everything that ties the parts together is in SharedHarnessSession.cpp, so that the harness can move
// onto the real session in one place.

#include "shared/adapters/binding/NativeSharedEditing.h"
#include "shared/adapters/presence/NativePresenceSession.h"
#include "shared/relay/NativeRelayFrame.h"
#include "shared/relay/NativeRelayState.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QUrl>

#include <expected>
#include <map>
#include <memory>
#include <optional>

class ManualClock;
class NativeCloudAPIClient;
class NativePresenceChannel;
class NativeRelayToEngine;
class NativeSharedBoardSync;
class NativeSharedBoardWindow;
class NativeSharedClock;
class NativeSharedDocumentEngine;
class NativeSharedEditorBinding;
class NativeSharedEngineEditing;
class NativeSharedFieldSync;
class NativeSharedPresenceDriver;
class NativeSharedRelay;
class ScreenplayDocument;
class ScreenplayTextView;
class TestKeyring;

struct SharedHarnessOptions {
    QUrl service;
    QString token;
    QString userId;
    QString documentId;
    quint32 keySeed = 0;
    // Timers on a clock the driver steps ("clock" command) instead of the system's.
    bool manualClock = true;
};

class SharedHarnessSession final : public NativePresenceSession,
                                   public NativeSharedEditing,
                                   public std::enable_shared_from_this<SharedHarnessSession> {
    Q_OBJECT

public:
    explicit SharedHarnessSession(SharedHarnessOptions options);
    ~SharedHarnessSession() override;

    // Opens the engine, follows its events, loads the members and starts relay and presence; then makes
    // the document, its window and the window's bindings. The error names what failed.
    QCoro::Task<std::expected<void, QString>> begin();
    // Sends what the window holds, then closes binding, syncs, relay, presence and engine.
    QCoro::Task<void> close();

    // ---- NativeSharedEditing
    QCoro::Task<Outcome> edit(NativeSharedEdit edit) override;
    QCoro::Task<SharedResult<std::optional<NativeDocumentFields>>> documentFields() override;
    QCoro::Task<SharedResult<QMap<QString, std::optional<JSONObject>>>> boardCards(QSet<QString> keys) override;
    QCoro::Task<Shown> shown() override;
    std::function<void()> subscribe(Handler handler) override;

    // ---- NativePresenceSession
    QString userId() const override { return m_options.userId; }
    QList<NativeSharedMember> members() const override { return m_members; }
    QList<NativeRosterPeer> peers() const override { return m_peers; }
    void updatePresence(const NativePresence& presence) override;

    // ---- what the commands reach
    const std::shared_ptr<NativeSharedDocumentEngine>& engine() const { return m_engine; }
    NativeSharedClock& clock() const { return *m_clock; }
    ManualClock* manualClock() const { return m_manual.get(); }
    NativeRelayState relayState() const;
    // Links the relay lost or had refused, and the HTTP status of the last refusal (none: a lost link).
    const QList<std::optional<int>>& relayDrops() const { return m_drops; }
    ScreenplayDocument* document() const { return m_document.get(); }
    ScreenplayDocumentWindow* window() const { return m_window; }
    ScreenplayTextView* textView() const;
    NativeSharedEditorBinding* binding() const { return m_binding.get(); }
    // The overlay's driver of the editor's text view, once the editor attached it.
    NativeSharedPresenceDriver* presenceDriver() const;
    const std::optional<QString>& notice() const { return m_notice; }
    // The newest presence the channel heard from that writer, before its reports are paced.
    std::optional<NativePresence> heardFrom(const QString& userId) const;
    // Waits until the binding's send is through, then seals and uploads what the engine holds.
    QCoro::Task<void> flush();

private:
    class Window;

    void heard(const NativeSharedEngineEvent& event);
    QCoro::Task<void> loadMembers();
    void startNetwork();
    void relayFrame(const NativeRelayFrame& frame);
    void relayChanged(const NativeRelayState& state);
    std::expected<void, QString> makeWindow(const QuirewellDocumentModel& model, const AutomergeHeads& heads);
    void makeBinding(const AutomergeHeads& heads);

    const SharedHarnessOptions m_options;
    std::shared_ptr<ManualClock> m_manual;
    std::shared_ptr<NativeSharedClock> m_clock;
    std::shared_ptr<const NativeCloudAPIClient> m_api;
    std::shared_ptr<TestKeyring> m_keyring;
    std::shared_ptr<NativeSharedDocumentEngine> m_engine;
    std::unique_ptr<NativeSharedEngineEditing> m_events;
    std::map<qint64, Handler> m_listeners;
    qint64 m_nextListener = 0;
    QList<NativeSharedMember> m_members;
    QList<NativeRosterPeer> m_peers;
    std::optional<NativePresence> m_lastPresence;
    std::shared_ptr<NativeSharedRelay> m_relay;
    QList<std::optional<int>> m_drops;
    std::shared_ptr<NativeRelayToEngine> m_bridge;
    std::shared_ptr<NativePresenceChannel> m_presence;
    std::unique_ptr<ScreenplayDocument> m_document;
    std::shared_ptr<Window> m_sharedWindow;
    QPointer<ScreenplayDocumentWindow> m_window;
    std::shared_ptr<NativeSharedEditorBinding> m_binding;
    std::shared_ptr<NativeSharedFieldSync> m_fields;
    std::unique_ptr<NativeSharedBoardWindow> m_boardWindow;
    std::unique_ptr<NativeSharedBoardSync> m_board;
    std::optional<QString> m_notice;
    bool m_closed = false;
};
