#pragma once

#include "model/QuirewellDocumentModel.h"
#include "recovery/RecoveryProcess.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// The entry beside a recovery copy: whose copy it is (script, title, file), when it was taken, how long the
// script was, and which launch and process wrote it. Stored as "<id>.json" beside "<id>.qwg".
struct ScreenplayRecoveryEntry {
    QUuid id; // the recorder's id; also the copy's file name
    QString documentID;
    QString title;
    QString filePath; // the script's file; empty for a script never saved
    QDateTime changedAt;
    qint64 words = 0;
    qint64 pages = 0;
    QUuid launchID;
    RecoveryProcess process;

    // The copy's file base name: the id as upper-case UUID text with hyphens.
    static QString fileBaseName(const QUuid& id);

    // Pretty-printed, keys sorted, "/" escaped; "changedAt" in whole seconds UTC; "fileURL" as a file URL,
    // left out for a script without a file.
    QByteArray json() const;
    // Reads an entry in any key order; needs every key but "fileURL" and the process details (an entry
    // without them counts its process as gone). Nothing when unreadable.
    static std::optional<ScreenplayRecoveryEntry> fromJSON(QByteArrayView bytes);

    friend bool operator==(const ScreenplayRecoveryEntry&, const ScreenplayRecoveryEntry&) = default;
};

// One piece of interrupted work: the entry and the script read back from its copy.
struct RecoveredScreenplay {
    ScreenplayRecoveryEntry entry;
    QuirewellDocumentModel model;
    // Read from a sealed copy: whatever is kept of it again is kept sealed.
    bool sealed = false;

    QUuid id() const { return entry.id; }
};
