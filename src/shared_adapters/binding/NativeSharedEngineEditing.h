#pragma once

#include "shared_adapters/binding/NativeSharedEditing.h"

#include <QObject>

#include <map>
#include <memory>

class NativeSharedDocumentEngine;

// The editing interface over one engine: calls go to the engine, and its event stream is handed to
// every subscriber in order. Takes the engine's one event consumer. Main thread.
class NativeSharedEngineEditing final : public QObject, public NativeSharedEditing {
    Q_OBJECT

public:
    explicit NativeSharedEngineEditing(std::shared_ptr<NativeSharedDocumentEngine> engine, QObject* parent = nullptr);
    ~NativeSharedEngineEditing() override;

    const std::shared_ptr<NativeSharedDocumentEngine>& engine() const { return m_engine; }

    QCoro::Task<Outcome> edit(NativeSharedEdit edit) override;
    QCoro::Task<SharedResult<std::optional<NativeDocumentFields>>> documentFields() override;
    QCoro::Task<SharedResult<QMap<QString, std::optional<JSONObject>>>> boardCards(QSet<QString> keys) override;
    QCoro::Task<Shown> shown() override;
    std::function<void()> subscribe(Handler handler) override;

private:
    void deliver(const NativeSharedEngineEvent& event);

    std::shared_ptr<NativeSharedDocumentEngine> m_engine;
    std::map<qint64, Handler> m_listeners;
    qint64 m_nextListener = 0;
};
