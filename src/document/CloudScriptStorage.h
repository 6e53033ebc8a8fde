#pragma once

#include "document/ScriptStorage.h"

#include <QDateTime>

#include <memory>
#include <optional>

class NativeScheduled;

// A script kept in the cloud: no file of its own; its changes are sealed and handed to its sync object
// 2 s after the last one and never later than 5 s after the first one not yet sealed (on the host's
// clock, else a timer of the event loop), and when the writer saves, closes or quits. A successful seal
// marks the script unedited unless a change came meanwhile.
//
// It is its sync object's host from attach() until it is detached or goes: the sync object reads the
// script through it, and hands it the models that come from the cloud, which reach the document as
// changes from elsewhere.
class CloudScriptStorage final : public ScriptStorage, private DocumentCloudHost {
public:
    using ScriptStorage::ScriptStorage;
    ~CloudScriptStorage() override;

    NativeScriptStorage place() const override { return NativeScriptStorage::Cloud; }
    bool mayChooseIdentity() const override { return false; }
    bool keepsCopiesSealed() const override { return true; }

    void changeCounted(const QDateTime& at) override;
    void heldEditChanged(const QDateTime& at) override { arm(at); }

    QCoro::Task<std::expected<void, ScreenplayDocumentError>> autosave() override;
    void keepNow(std::function<void()> then = {}) override;
    QCoro::Task<void> drained() override;
    std::optional<QString> statusLabel() const override;

    QCoro::Task<bool> prepareToClose(std::function<QCoro::Task<bool>()> askToCloseAnyway) override;
    void endSession() override { keepNow(); }
    void attach() override;
    void detach() override;

private:
    QObject* hostDocument() const override { return m_host.storageContext(); }
    const QuirewellDocumentModel& cloudModel() const override { return m_host.scriptModel(); }
    void applyCloudModel(const QuirewellDocumentModel& model) override;
    void cloudCopyWasRemoved() override;
    void sealCloudChanges() override { keepNow(); }
    void showCloudNotice(const QString& notice) override { m_host.showStorageNotice(notice); }
    // The sync object stops serving this storage, unless it serves another by now.
    void releaseServed();

    void arm(const QDateTime& at);
    void stopTimer();
    void timerFired(quint64 generation);

    std::shared_ptr<NativeScheduled> m_timer;
    quint64 m_generation = 0;
    std::optional<QDateTime> m_firstUnsealedChange;
    std::weak_ptr<DocumentCloudBinding> m_served;
    const std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};
