#pragma once

#include "cloud/coordinator/NativeSharedOpened.h"
#include "cloud/coordinator/NativeSharedStop.h"
#include "errors/NativeAnyError.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

class ScreenplayDocument;
struct NativeSharedLibraryRow;

// What the coordinator needs of shared scripts, whose sessions live in a later subsystem. Every member
// has a do-nothing default, so the coordinator runs without them; the shared-session area overrides.
// Main thread only.

// One open shared script's session.
class CloudSharedSessionControl {
public:
    virtual ~CloudSharedSessionControl() = default;

    virtual QString documentId() const = 0;
    virtual QString userId() const = 0;
    virtual bool isClosed() const { return false; }
    virtual std::optional<NativeSharedStop> stopped() const { return std::nullopt; }
    // A window's binding stopped by a sign-out opens again.
    virtual void reopen() {}
    // A session that ended starts again.
    virtual void resume() {}
    // Collaboration came back on: a session stopped for it starts its network again.
    virtual void restartAfterCollaborationOff() {}
    // The library changed: members, key wraps and a pull that waits for a key.
    virtual void libraryChanged() {}
};

// A session as an operation yields it. A struct, because a task whose result holds a bare pointer type
// cannot be awaited with this compiler and QCoro.
struct CloudSharedSessionRef {
    std::shared_ptr<CloudSharedSessionControl> session;
};

// The registry of open shared sessions.
class CloudSharedEngines {
public:
    // One session per user and script.
    struct Key {
        QString userId;
        QString documentId;

        friend bool operator==(const Key&, const Key&) = default;
    };

    virtual ~CloudSharedEngines() = default;

    // The signed-in account's user id for shared scripts.
    virtual std::optional<QString> signedInUser() const { return std::nullopt; }
    // Opens or finds the session of `row` for `userId`.
    virtual QCoro::Task<std::expected<CloudSharedSessionRef, NativeAnyError>> open(const NativeSharedLibraryRow& row,
                                                                                   const QString& userId);
    // The session a document's shared window is bound to; none for every other document.
    virtual std::shared_ptr<CloudSharedSessionControl> session(const ScreenplayDocument& document) const;
    // Binds a new document to `session` as its shared window, starting from what the engine opened
    // (none: the binding reads it later); false when it could not.
    virtual bool bind(ScreenplayDocument& document, const std::shared_ptr<CloudSharedSessionControl>& session,
                      const NativeSharedLibraryRow& row, const std::optional<NativeSharedOpened>& opened);
};
