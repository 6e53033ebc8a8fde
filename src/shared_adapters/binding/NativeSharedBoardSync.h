#pragma once

#include "automerge/AutomergeHeads.h"
#include "platform/JSONValue.h"
#include "shared_adapters/binding/NativeSharedEditing.h"
#include "shared/engine/NativeBoardChange.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class NativeSharedBoardWindow;
class ScreenplayDocument;

// Keeps the beat board's cards in step with a shared script's engine for one window: local card edits
// go to the engine strictly one after another, engine card changes are written into the document, and a
// card whose own edit has not reached the engine yet is never overwritten: it is held and read again
// once its edits are through. Main thread; tasks and the event handler hold it weakly.
class NativeSharedBoardSync final : public QObject {
    Q_OBJECT

public:
    NativeSharedBoardSync(std::shared_ptr<NativeSharedEditing> engine, ScreenplayDocument* document,
                          NativeSharedBoardWindow* window, std::optional<AutomergeHeads> heads);
    ~NativeSharedBoardSync() override;

    // A local edit changed cards: only changed cards, before and after; `at` the heads it was based on.
    void send(const JSONArray& before, const JSONArray& after, std::optional<AutomergeHeads> at, bool inUndo);
    void acknowledgeRestored(const QString& key);
    // Nothing more is taken or read; queued edits still reach the engine.
    void stop();
    // Completes once every queued operation has been answered.
    QCoro::Task<void> drained();

    std::function<void()> onRefused;

    const QMap<QString, int>& pending() const { return m_pending; }
    const QSet<QString>& held() const { return m_held; }
    qint64 patchedCards() const { return m_patchedCards; }
    const std::optional<AutomergeHeads>& heads() const { return m_heads; }
    bool isStopped() const { return m_stopped; }

    // The keys of cards added, removed or changed between two lists; cards without a key are ignored.
    static QSet<QString> changedKeys(const JSONArray& before, const JSONArray& after);

Q_SIGNALS:
    void queueDrained();

private:
    struct Queue;

    void take(const NativeBoardChange& change);
    QCoro::Task<void> run(JSONArray before, JSONArray after, std::optional<AutomergeHeads> at, bool inUndo,
                          QSet<QString> keys);
    QCoro::Task<void> acknowledge(QString key);
    QCoro::Task<void> read(QSet<QString> keys);
    JSONArray withNewIds(const JSONArray& cards) const;
    void patch(const QMap<QString, std::optional<JSONObject>>& cards);
    void lower(const QSet<QString>& keys);
    void enqueue(std::function<QCoro::Task<void>()> operation);

    std::shared_ptr<NativeSharedEditing> m_engine;
    QPointer<ScreenplayDocument> m_document;
    QPointer<NativeSharedBoardWindow> m_window;
    std::shared_ptr<Queue> m_queue;
    QMap<QString, int> m_pending;
    QSet<QString> m_held;
    std::function<void()> m_stopListening;
    bool m_stopped = false;
    qint64 m_patchedCards = 0;
    std::optional<AutomergeHeads> m_heads;
};
