#pragma once

#include "errors/NativeAnyError.h"
#include "model/QuirewellDocumentModel.h"
#include "service/NativeCloudNotifications.h"
#include "service/encryption/CloudLibraryDecryption.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class NativeAnalytics;
class NativeCloudCopyStore;
class NativeCloudScriptStore;
class NativeCloudSyncAPI;
class ScreenplayVersionStore;

// What one cloud script needs of its account and of the application. The coordinator builds one per
// script; the sync object keeps a copy and its engine another. The stores are shared by every script of
// the account. Every function is called on the main thread.
struct NativeCloudSyncContext {
    // The account's records and outbox.
    std::shared_ptr<NativeCloudScriptStore> store;
    // The document endpoints of the service.
    std::shared_ptr<const NativeCloudSyncAPI> api;
    // Version copies of scripts.
    std::shared_ptr<ScreenplayVersionStore> versions;
    // The signed-in account's key and user id; none while the scripts on this computer are locked.
    std::function<std::optional<CloudLibraryDecryption::Key>()> key;
    // Why `key` gives none: NativeCloudScriptSyncError::locked (the scripts are locked), or the service's
    // NativeCloudError::updateRequired or unauthorized when the account asks for an update or is signed
    // out. None: locked.
    std::function<NativeAnyError()> whyNoKey;
    // The signed-in account's session token; none when nobody is signed in.
    std::function<std::optional<QString>()> token;
    // Where sync events go; none sends nothing. Shared by the engines made over the context, which a step
    // still in flight keeps after their coordinator is gone.
    std::shared_ptr<NativeAnalytics> analytics;
    // Where the engine asks for a new lineage of the cloud library once a script left it; none: nobody
    // is asked. Followed while it lives.
    QPointer<NativeCloudNotifications> notifications;
    // The account's local encrypted copies; none keeps no copies.
    std::shared_ptr<NativeCloudCopyStore> copies;
    // Asks the coordinator to try the script's waiting saves again later.
    std::function<void()> onRetryNeeded;
    // The service asked that nothing be tried again for this many seconds (its "Retry-After"); called
    // before the retry is asked for, so that it comes no sooner.
    std::function<void(double seconds)> onWaitAsked;
    // Keeps the model of a script whose cloud copy is gone while no window shows it, as a script file on
    // this computer. True only once the file is written: until then the script's waiting saves stay.
    std::function<QCoro::Task<bool>(QuirewellDocumentModel)> onOrphaned;
    // Keeps a model as a separate conflicted copy; the copy's title, or none when none was kept.
    std::function<QCoro::Task<std::optional<QString>>(QuirewellDocumentModel)> onConflictedCopy;
    // The script (its document id) became a shared script.
    std::function<void(QString)> onMovedToShared;
};
