#pragma once

#include "document/NativeShareProgress.h"
#include "model/QuirewellDocumentModel.h"
#include "service/NativeSharedLibraryRow.h"
#include "service/NativeSharedSyncError.h"

#include <QString>

#include <optional>
#include <variant>

// The values that cross between a first share and the shared-script keys' first-share operation, and the
// mapping from what that operation gave to what the window shows. Every text of a share is in
// NativeShareTexts.

namespace NativeShareTexts {
inline const QString notSavedYet = QStringLiteral("Sharing is ready once this script is saved to Quirewell Cloud.");
inline const QString unreachable = QStringLiteral("Quirewell can't be reached right now. Nothing changed.");
inline const QString turnOnEncryption = QStringLiteral("Turn on encryption to share scripts.");
inline const QString couldNotShare = QStringLiteral("This script couldn't be shared. Nothing changed.");
inline const QString couldNotShareRenamed = QStringLiteral("This script couldn't be shared.");
inline const QString unsentSaves =
    QStringLiteral("Your latest changes haven't reached Quirewell Cloud yet. Sharing waits until they do.");
inline const QString tooLarge = QStringLiteral("This script is too large to share.");
inline const QString notPrivateYet =
    QStringLiteral("This script isn\u2019t encrypted yet. Encrypt it from your library, then share it.");
inline const QString connectionDropped =
    QStringLiteral("The connection dropped before Quirewell answered. Try sharing again.");
inline const QString changedElsewhere = QStringLiteral("This script changed on another device. Try sharing again.");
inline const QString couldNotOpen = QStringLiteral("This script couldn't be opened here. Try opening it again.");
} // namespace NativeShareTexts

// What one share run ends with.
struct NativeShareOutcome {
    using Action = NativeShareProgress::Action;

    struct Shared {
        QString documentId;
        friend bool operator==(const Shared&, const Shared&) = default;
    };
    struct Retry {
        std::optional<qint64> revision;
        friend bool operator==(const Retry&, const Retry&) = default;
    };
    struct Message {
        QString text;
        std::optional<Action> action;
        friend bool operator==(const Message&, const Message&) = default;
    };
    struct Reload {
        friend bool operator==(const Reload&, const Reload&) = default;
    };

    std::variant<Shared, Retry, Message, Reload> value;

    static NativeShareOutcome message(QString text, std::optional<Action> action = std::nullopt)
    {
        return {Message{std::move(text), action}};
    }
    const Message* asMessage() const { return std::get_if<Message>(&value); }

    friend bool operator==(const NativeShareOutcome&, const NativeShareOutcome&) = default;
};

// Why the first-share operation refused before sending anything.
enum class NativeFirstShareLocalCode {
    encryptionOff,
    unsentSaves,
    documentUnreadable,
    tooLarge,
    invalidRequest,
    sealCheckFailed,
    notPrivateYet,
};

// A refusal: the service's code, or one of the operation's own.
struct NativeFirstShareRefusal {
    std::variant<NativeCollaborationCode, NativeFirstShareLocalCode> reason;
    friend bool operator==(const NativeFirstShareRefusal&, const NativeFirstShareRefusal&) = default;
};

enum class NativeFirstShareUnavailable {
    offline,
    signedOut,
    collaborationOff,
    server
};

// What the first-share operation gave. A documentId is the id the private script carries after the
// operation gave it a new one.
struct NativeFirstShareResult {
    struct Shared {
        NativeSharedLibraryRow row;
        friend bool operator==(const Shared&, const Shared&) = default;
    };
    struct Stale {
        std::optional<qint64> revision;
        std::optional<QString> documentId;
        friend bool operator==(const Stale&, const Stale&) = default;
    };
    struct Refused {
        NativeFirstShareRefusal refusal;
        std::optional<QString> documentId;
        friend bool operator==(const Refused&, const Refused&) = default;
    };
    struct Unavailable {
        NativeFirstShareUnavailable reason = NativeFirstShareUnavailable::offline;
        bool sent = false;
        std::optional<QString> documentId;
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };

    std::variant<Shared, Stale, Refused, Unavailable> value;

    // The private script's new id, for every result but `shared`.
    std::optional<QString> documentId() const;

    friend bool operator==(const NativeFirstShareResult&, const NativeFirstShareResult&) = default;
};

// The flush callback's answer: whether the private copy at the service is the one the run started from.
struct NativeFirstShareFlush {
    enum class Kind {
        saved,
        conflict,
        idle,
        needsSetup,
        held,
        unauthorized,
        moved,
        unavailable
    };

    Kind kind = Kind::unavailable;
    std::optional<qint64> revision;              // saved (always), conflict (maybe)
    std::optional<QuirewellDocumentModel> model; // saved

    static NativeFirstShareFlush saved(qint64 revision, QuirewellDocumentModel model)
    {
        return {Kind::saved, revision, std::move(model)};
    }
    static NativeFirstShareFlush of(Kind kind) { return {kind, {}, {}}; }

    friend bool operator==(const NativeFirstShareFlush&, const NativeFirstShareFlush&) = default;
};

// Why the identity key pair could not be had, as far as the share words it.
enum class NativeIdentityFailure {
    offline,
    unavailable,
    encryptionOff,
    other
};

namespace NativeFirstShareOutcomes {
// The outcome of one attempt; a retry is asked for only when `retried` is false.
NativeShareOutcome outcome(const NativeFirstShareResult& result, bool retried);
// The message that ends a run whose identity key pair could not be had.
NativeShareOutcome identityFailureOutcome(NativeIdentityFailure failure);
} // namespace NativeFirstShareOutcomes
