#pragma once

#include "cloud/sync/NativeCloudScriptBinding.h"
#include "document/ScriptStorage.h"
#include "platform/QuietDeadline.h"

#include <QDateTime>

#include <memory>
#include <optional>

class NativeCloudScriptSync;
class ScreenplayDocument;

// A script kept in the cloud, as its document sees it: the storage the cloud area makes on the document's
// storage host and hands the document when the script moves into the cloud. No file of its own; its
// changes are sealed and handed to its sync object 2 s after the last one and never later than 5 s after
// the first one not yet sealed (on the host's clock, else a timer of the event loop), and when the writer
// saves, closes or quits. A successful seal marks the script unedited unless a change came meanwhile.
//
// It holds the script's sync object, and is its host from attach() until it is detached or goes: the sync
// object reads the script through it, and hands it the models that come from the cloud, which reach the
// document as changes from elsewhere.
class CloudScriptStorage final : public ScriptStorage, private NativeCloudScriptHost {
public:
    // The storage of `host`'s script, kept by `sync`; none while no sync object keeps it.
    explicit CloudScriptStorage(ScriptStorageHost& host, std::shared_ptr<NativeCloudScriptBinding> sync = {});
    ~CloudScriptStorage() override;

    // The script of `document` moves into the cloud, kept by `sync`: no file, named after its title,
    // unedited, its storage the host of `sync`. A cloud script made a cloud script again keeps its storage,
    // and with it a seal already due; that storage serves `sync` from then on.
    static void moveIn(ScreenplayDocument& document, std::shared_ptr<NativeCloudScriptBinding> sync);
    // The sync object that keeps the script of `document`; none unless its storage is a cloud script's.
    static NativeCloudScriptBinding* bindingOf(const ScreenplayDocument& document);
    // The same, when it is the application's sync object (not a test's stand-in).
    static NativeCloudScriptSync* syncOf(const ScreenplayDocument& document);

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

    std::shared_ptr<NativeCloudScriptBinding> m_sync;
    std::weak_ptr<NativeCloudScriptBinding> m_served;
    // Made last: its action seals through this storage, and it goes first.
    QuietDeadline m_seal;
};
