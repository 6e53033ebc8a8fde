#pragma once

#include "shared_adapters/storage/SharedScriptBindings.h"
#include "shared_adapters/binding/NativeSharedEditing.h"
#include "shared/model/NativeDocumentFields.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class NativeScheduled;
class NativeSharedClock;
class ScreenplayDocument;

// Keeps a shared script's document fields (title, title page, settings, notes, Script Assist) in step
// with its engine for one window. Local edits go out as one field edit 0.3 s after the last of them;
// remote field changes are read and shown, but never over local ones still unsent: those go first.
// Main thread; the timer, tasks and event handler hold it weakly.
class NativeSharedFieldSync final : public QObject, public SharedFieldBinding {
    Q_OBJECT

public:
    static constexpr double sendDelay = 0.3;

    NativeSharedFieldSync(std::shared_ptr<NativeSharedEditing> engine, ScreenplayDocument* document,
                          std::shared_ptr<NativeSharedClock> clock,
                          std::optional<NativeDocumentFields> base = std::nullopt);
    ~NativeSharedFieldSync() override;

    void localChange() override;
    // Sends what is unsent now; returns when no field edit is under way.
    QCoro::Task<void> flush();
    void stop();
    bool unsent() const;

    const NativeDocumentFields& base() const { return m_base; }
    bool isSending() const { return m_sending; }
    bool isReading() const { return m_reading; }
    bool readsAgain() const { return m_readAgain; }
    bool isStopped() const { return m_stopped; }

    // Sameness of two field values: titles unit for unit, the rest by value.
    static bool same(const NativeDocumentFields& a, const NativeDocumentFields& b);

Q_SIGNALS:
    void sendEnded();

private:
    // The document's fields as they would be sent: a Script Assist value this build cannot read stays
    // as the shared document holds it, so that no send removes it for everyone.
    std::optional<NativeDocumentFields> current() const;
    void sendNow();
    void remoteChange();
    QCoro::Task<void> sendTask(NativeDocumentFields before, NativeDocumentFields after);
    QCoro::Task<void> readTask();
    // After an edit refused for its size: the engine's fields are shown again, with the changes made
    // since `sent` left laid over them.
    QCoro::Task<void> readBack(NativeDocumentFields sent);
    QCoro::Task<void> waitForSend();

    std::shared_ptr<NativeSharedEditing> m_engine;
    QPointer<ScreenplayDocument> m_document;
    std::shared_ptr<NativeSharedClock> m_clock;
    NativeDocumentFields m_base;
    std::shared_ptr<NativeScheduled> m_timer;
    bool m_sending = false;
    bool m_reading = false;
    bool m_readAgain = false;
    std::function<void()> m_stopListening;
    bool m_stopped = false;
};
