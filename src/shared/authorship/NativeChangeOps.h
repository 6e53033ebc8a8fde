#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Our own reader of the Automerge binary format, for what the library does not tell before a change is
// applied: who made a change chunk, where it starts counting operations, and which objects it touches.
// It only reads. Malformed, truncated, oversized or unsupported bytes give nothing for the whole call,
// never a partial answer; every expansion is bounded in proportion to the input (compressed chunks
// and columns inflate through the shared model's one inflation).
namespace NativeChangeOps {

// Where a chunk lies in its input: [begin, end).
struct Range {
    qsizetype begin = 0;
    qsizetype end = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

struct Chunk {
    quint8 type = 0; // 0 document, 1 change, 2 compressed change
    Range body;
    Range whole; // from the first magic byte to the end of the body
    friend bool operator==(const Chunk&, const Chunk&) = default;
};

struct Header {
    QString actor;
    quint64 startOp = 0;
    QStringList others; // the other-actors table, in order
    friend bool operator==(const Header&, const Header&) = default;
};

// An operation that removes an element of a list or text: the object and the element, both as
// "counter@actor" (the element is named by the operation that inserted it).
struct Deletion {
    QString object;
    QString element;
    friend bool operator==(const Deletion&, const Deletion&) = default;
};

struct Change {
    QString actor;
    quint64 startOp = 0;
    // "_root" or "counter@actor" for every object an operation acts on or makes.
    QSet<QString> objects;
    // How many operations it holds: they are numbered from startOp on.
    quint64 operations = 0;
    // Its deletions of list and text elements, in order (a removed map key is not among them).
    QList<Deletion> deletions;
    friend bool operator==(const Change&, const Change&) = default;
};

// Every chunk of a container, which must end exactly at the end of the input.
std::optional<QList<Chunk>> chunks(QByteArrayView bytes);
// The body of exactly one change chunk, inflated when compressed. The checksum is not checked.
std::optional<QByteArray> body(QByteArrayView chunk);
// The header of a change body; on success `body` is cut to what follows it (the column metadata).
std::optional<Header> header(QByteArray& body);
// Only the dependencies and the actor.
std::optional<QString> headerActor(QByteArrayView body);
std::optional<Change> decode(QByteArrayView chunk);
// Every object that change chunks laid end to end act on or make (as decode gives them).
std::optional<QSet<QString>> touchedObjects(QByteArrayView changes);

// A signed LEB128 of at most 10 bytes at `at`, which moves past it.
std::optional<qint64> sleb(QByteArrayView bytes, qsizetype& at);

// Exposed for tests and the fuzzer: a run-length column of unsigned values (nulls as none), at most
// `limit` entries.
std::optional<QList<std::optional<quint64>>> runLength(QByteArrayView column, qsizetype limit);
// A delta column: a run-length column of signed steps, each value the sum of the steps up to it; a
// value below zero is malformed.
std::optional<QList<std::optional<quint64>>> deltas(QByteArrayView column, qsizetype limit);

} // namespace NativeChangeOps
