#pragma once

#include "automerge/AutomergeHeads.h"
#include "platform/JSONValue.h"
#include "shared/authorship/NativeAttributionEvidence.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The authorship part of a shared script's local record: the evidence log's entries and the heads the
// writer has seen, as {"evidence": [{"actor", "authorId", "snapshot"}], "seenHeads": [hex hashes]}.
struct NativeAttributionRecord {
    QList<NativeAttributionEvidence> evidence;
    QStringList seenHeads; // 64 lowercase hexadecimal digits each, ascending

    // The seen heads as change hashes; none when there are none or one does not read.
    std::optional<AutomergeHeads> heads() const;

    // Change hashes as seen heads: lowercase hexadecimal, ascending.
    static QStringList strings(const QSet<AutomergeChangeHash>& hashes);
    static QStringList strings(const AutomergeHeads& heads);

    // Both keys always; empty lists as empty arrays.
    JSONObject toJson() const;
    // None unless both keys hold arrays; entries that do not read, or break the evidence rules, are
    // dropped one by one.
    static std::optional<NativeAttributionRecord> fromJson(const JSONValue& value);

    friend bool operator==(const NativeAttributionRecord&, const NativeAttributionRecord&) = default;
};
