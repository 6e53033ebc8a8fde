#pragma once

#include <QList>
#include <QString>

#include <optional>

struct JSONValue;

// The stored snapshot of a shared script.
struct NativeSharedSnapshotRow {
    qint64 generation = 1; // key generation the snapshot is sealed under
    qint64 throughSeq = 0; // last change sequence number the snapshot holds
    qint64 snapshotRevision = 0;
    bool holdsUnlogged = false;
    qint64 unloggedRevision = 0;
    QString authorId;
    QString ct; // sealed, passed through unread

    static std::optional<NativeSharedSnapshotRow> read(const JSONValue* value);

    friend bool operator==(const NativeSharedSnapshotRow&, const NativeSharedSnapshotRow&) = default;
};

// One logged change batch.
struct NativeSharedChangeRow {
    qint64 seq = 1;
    QString authorId;
    qint64 generation = 1;
    QString ct;

    static std::optional<NativeSharedChangeRow> read(const JSONValue* value);

    friend bool operator==(const NativeSharedChangeRow&, const NativeSharedChangeRow&) = default;
};

// The changes after a sequence number, with the log's state.
struct NativeSharedChangesPage {
    qint64 generation = 1;
    qint64 lastSeq = 0;
    qint64 snapshotThroughSeq = 0;
    qint64 snapshotRevision = 0;
    bool holdsUnlogged = false;
    qint64 unloggedRevision = 0;
    QList<NativeSharedChangeRow> changes; // in the answer's order

    // Nothing when any row, or any field of the page, breaks its rule.
    static std::optional<NativeSharedChangesPage> read(const JSONValue* value);

    friend bool operator==(const NativeSharedChangesPage&, const NativeSharedChangesPage&) = default;
};
