#pragma once

#include "crypto/E2EEEnvelopeKind.h"
#include "crypto/E2EEError.h"

#include <QString>

#include <expected>
#include <optional>

// What an envelope is bound to: its kind, owner, object and, for some kinds, a revision, run or sender. The
// context is never stored in the envelope; the opening side rebuilds it from what it knows, so an envelope
// copied to another user, object, kind or revision does not authenticate.
struct E2EEContext {
    E2EEEnvelopeKind kind;
    QString userId;
    QString objectId;
    // Document revision for content and meta, key generation for the shared kinds and member key boxes.
    std::optional<qint64> revision;
    // Only Analysis notes.
    std::optional<QString> runId;
    // Only member key boxes.
    std::optional<QString> senderUserId;

    friend bool operator==(const E2EEContext&, const E2EEContext&) = default;

    // The text authenticated with every envelope of this context, or reason context when a rule is broken.
    std::expected<QString, E2EEError> binding() const;
};
