#pragma once

#include "cloud/coordinator/CloudSharedEngines.h"
#include "cloud/sharing/NativeShareEnvironment.h"
#include "cloud/sharing/NativeShareOutcome.h"
#include "service/NativeSharedAccess.h"
#include "model/QuirewellDocumentModel.h"
#include "errors/NativeAnyError.h"
#include "service/NativeCollaborationEnums.h"
#include "service/NativeSharedLibraryRow.h"

#include <QByteArrayList>
#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class NativeCloudNotifications;
class NativeShareSheetRequests;
class ScreenplayDocument;

// What the first share, the follow and the take-in of stranded changes use of the shared-script areas
// (engine, sessions and their windows, the stranded-draft import, the first-share operation). Those areas
// sit above this one, so the application answers these with adapters over its real objects; tests use
// fakes. Main thread unless said otherwise.

// A shared script's document engine.
class CloudSharedEngine {
public:
    // The model and Automerge heads the engine opened the script with.
    using Opened = NativeSharedOpened;
    // What the let-go of stranded saves reads after a flush.
    struct Health {
        bool durable = false;
        bool waitingForKey = false;
        bool tooLarge = false;
        // Sealed change batches not yet sent, plus those held back.
        int unsentOrHeld = 0;
    };

    virtual ~CloudSharedEngine() = default;
    virtual QCoro::Task<std::expected<std::optional<Opened>, NativeAnyError>> opened() = 0;
    // Seals and stores every pending local edit; never fails.
    virtual QCoro::Task<void> flush() = 0;
    virtual QCoro::Task<Health> health() = 0;
};

// One open shared script, with what the take-in and the follow read of it.
class CloudSharedSession : public CloudSharedSessionControl {
public:
    struct State {
        NativeSharedAccess access = NativeSharedAccess::Read;
        NativeSharedRole role = NativeSharedRole::editor;
    };

    virtual State state() const = 0;
    virtual std::shared_ptr<CloudSharedEngine> engine() const = 0;
};

// The registry of open shared sessions, and the binding of a document window to one. The application's
// registry answers both this and the coordinator's CloudSharedEngines.
class CloudSharedSessions {
public:
    virtual ~CloudSharedSessions() = default;
    // The running session of the script for the user, opened once when none runs; none when it could not
    // be opened (the callers drop the reason).
    virtual QCoro::Task<std::shared_ptr<CloudSharedSession>> open(NativeSharedLibraryRow row, QString userId) = 0;
    // Turns the document into the shared script's document; it then has a shared window. Never fails.
    virtual void becomeShared(ScreenplayDocument& document, std::shared_ptr<CloudSharedSession> session,
                              const NativeSharedLibraryRow& row, std::optional<CloudSharedEngine::Opened> opened) = 0;
    // The session of a document's shared window, or none.
    virtual std::shared_ptr<CloudSharedSession> sessionOf(const ScreenplayDocument& document) const = 0;
};

// What the stranded-draft import wrote.
struct CloudStrandedImport {
    bool changed = false;
    // Lines now carrying two competing versions.
    int collided = 0;
};

// The stranded-draft import of the shared script model.
class CloudStrandedDrafts {
public:
    virtual ~CloudStrandedDrafts() = default;
    // Writes the differences between base and draft into the shared document as edits of its engine.
    virtual QCoro::Task<std::expected<CloudStrandedImport, NativeAnyError>>
    importDraft(QuirewellDocumentModel draft, std::optional<QuirewellDocumentModel> base,
                std::shared_ptr<CloudSharedEngine> engine) = 0;
    // Whether the engine's document still lacks changes of the draft over base; fails also while the
    // engine cannot read its document.
    virtual QCoro::Task<std::expected<bool, NativeAnyError>>
    unimportedChanges(std::shared_ptr<CloudSharedEngine> engine, QuirewellDocumentModel draft,
                      std::optional<QuirewellDocumentModel> base) = 0;
};

// The shared-script keys' first-share operation: seals the script as a shared script and creates it at
// the service. Never fails; every failure is a result.
class CloudFirstShare {
public:
    struct Request {
        QuirewellDocumentModel document;
        QString userId;
        QString email;
        NativeShareEnvironment::AccountKey account;
        NativeShareEnvironment::IdentityKeyPair identity;
        qint64 revision = 0;
        std::optional<QString> folderId;
        std::shared_ptr<NativeCollaborationAPI> api;
        QString token;
        std::function<QCoro::Task<NativeFirstShareFlush>()> flush;
        std::function<QCoro::Task<std::expected<std::optional<NativeShareEnvironment::Move>, NativeAnyError>>(QString)>
            reidentify;
        std::function<QByteArray()> createKey;
    };

    virtual ~CloudFirstShare() = default;
    virtual QCoro::Task<NativeFirstShareResult> share(Request request) = 0;
};

// What the application hands the coordinator's share operations. Each part may be missing: then a share
// cannot start ("can't be reached"), a follow waits and stranded saves stay where they are.
struct CloudSharingServices {
    NativeShareEnvironment environment;
    std::shared_ptr<CloudSharedSessions> sessions;
    std::shared_ptr<CloudStrandedDrafts> drafts;
    std::shared_ptr<CloudFirstShare> firstShare;
    // Where a newly shared script's window is asked to open its share sheet; none: no window is asked.
    NativeShareSheetRequests* shareSheets = nullptr;
    // Where a share tells the cloud library to look again (a move, a new shared script); none: nobody is told.
    NativeCloudNotifications* notifications = nullptr;
};
