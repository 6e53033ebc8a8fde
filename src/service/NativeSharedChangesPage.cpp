/*
 * Turns the service's JSON for a shared script's snapshot and change log into typed rows. Each
 * reader first insists on an object, pulls every field through the wire helpers as an optional,
 * and builds the result only when all of them are there. A page hands each entry of its changes to
 * the change row's reader, then reads the log's state. Nothing is filled in from defaults: one bad
 * field yields nothing.
 */
#include "service/NativeSharedChangesPage.h"

#include "service/NativeCollaborationWire.h"

using namespace Qt::StringLiterals;
namespace wire = NativeCollaborationWire;

std::optional<NativeSharedSnapshotRow> NativeSharedSnapshotRow::read(const JSONValue* value)
{
    const JSONObject* o = wire::object(value);
    if (!o)
        return std::nullopt;
    // Generations count from 1, while sequence numbers and revisions may be 0, as they are before
    // anything is stored.
    const auto generation = wire::whole(wire::field(*o, u"generation"_s), 1);
    const auto throughSeq = wire::whole(wire::field(*o, u"throughSeq"_s), 0);
    const auto snapshotRevision = wire::whole(wire::field(*o, u"snapshotRevision"_s), 0);
    const auto holdsUnlogged = wire::boolean(wire::field(*o, u"holdsUnlogged"_s));
    const auto unloggedRevision = wire::whole(wire::field(*o, u"unloggedRevision"_s), 0);
    auto authorId = wire::userId(wire::field(*o, u"authorId"_s));
    auto ct = wire::string(wire::field(*o, u"ct"_s));
    // These tests ask whether each optional holds a value, not what the value is: a throughSeq of
    // 0 or a holdsUnlogged of false passes.
    if (!generation || !throughSeq || !snapshotRevision || !holdsUnlogged || !unloggedRevision || !authorId || !ct)
        return std::nullopt;
    // The values fill the struct by position, so they must follow its declaration order. Several
    // neighbours are qint64, and a swap of two would still compile.
    return NativeSharedSnapshotRow{*generation,       *throughSeq,          *snapshotRevision, *holdsUnlogged,
                                   *unloggedRevision, std::move(*authorId), std::move(*ct)};
}

std::optional<NativeSharedChangeRow> NativeSharedChangeRow::read(const JSONValue* value)
{
    const JSONObject* o = wire::object(value);
    if (!o)
        return std::nullopt;
    const auto seq = wire::whole(wire::field(*o, u"seq"_s), 1);
    auto authorId = wire::userId(wire::field(*o, u"authorId"_s));
    const auto generation = wire::whole(wire::field(*o, u"generation"_s), 1);
    auto ct = wire::string(wire::field(*o, u"ct"_s));
    if (!seq || !authorId || !generation || !ct)
        return std::nullopt;
    return NativeSharedChangeRow{*seq, std::move(*authorId), *generation, std::move(*ct)};
}

std::optional<NativeSharedChangesPage> NativeSharedChangesPage::read(const JSONValue* value)
{
    const JSONObject* o = wire::object(value);
    if (!o || o->isEmpty())
        return std::nullopt;
    const JSONArray* changes = wire::array(wire::field(*o, u"changes"_s));
    // A missing or mistyped list fails, but an empty array is a valid page without rows.
    if (!changes)
        return std::nullopt;
    NativeSharedChangesPage page;
    page.changes.reserve(changes->size());
    for (const JSONValue& entry : *changes) {
        std::optional<NativeSharedChangeRow> row = NativeSharedChangeRow::read(&entry);
        // One unreadable row drops the whole page, so a caller never gets a list with a silent gap
        // in it.
        if (!row)
            return std::nullopt;
        page.changes.append(std::move(*row));
    }
    const auto generation = wire::whole(wire::field(*o, u"generation"_s), 1);
    const auto lastSeq = wire::whole(wire::field(*o, u"lastSeq"_s), 0);
    const auto snapshotThroughSeq = wire::whole(wire::field(*o, u"snapshotThroughSeq"_s), 0);
    const auto snapshotRevision = wire::whole(wire::field(*o, u"snapshotRevision"_s), 0);
    const auto holdsUnlogged = wire::boolean(wire::field(*o, u"holdsUnlogged"_s));
    const auto unloggedRevision = wire::whole(wire::field(*o, u"unloggedRevision"_s), 0);
    if (!generation || !lastSeq || !snapshotThroughSeq || !snapshotRevision || !holdsUnlogged || !unloggedRevision)
        return std::nullopt;
    page.generation = *generation;
    page.lastSeq = *lastSeq;
    page.snapshotThroughSeq = *snapshotThroughSeq;
    page.snapshotRevision = *snapshotRevision;
    page.holdsUnlogged = *holdsUnlogged;
    page.unloggedRevision = *unloggedRevision;
    return page;
}
