/*
 * Turns the JSON object of an answer into typed values, with no state kept between calls. A reader
 * looks up its field, or takes the whole object, lets the value's own type read it, and turns an
 * empty result into the one shared error. Two helpers decide how lists treat a bad element:
 * everyOne() gives up at the first, readable() skips it. Which of them a reader uses decides
 * whether its caller may see a shortened list.
 */
#include "service/NativeCollaborationAnswers.h"

#include "service/NativeCollaborationWire.h"

using namespace Qt::StringLiterals;
namespace wire = NativeCollaborationWire;

namespace NativeCollaborationAnswers {

namespace {

std::unexpected<NativeSharedSyncError> invalid()
{
    return std::unexpected(NativeSharedSyncError::invalidResponse());
}

// Bridges the types' read functions, which say just "nothing" on failure, to the result the
// callers expect; the reason for the refusal is not kept.
template<typename T> Read<T> orInvalid(std::optional<T> value)
{
    if (!value)
        return invalid();
    return std::move(*value);
}

// Every element of the array under `key`; the whole answer fails when one is refused.
template<typename T> Read<QList<T>> everyOne(const JSONObject& answer, const QString& key)
{
    // A missing key and a value that is no array both end here as an error, while an empty array
    // is a valid, empty list.
    const JSONArray* entries = wire::array(wire::field(answer, key));
    if (!entries)
        return invalid();
    QList<T> list;
    list.reserve(entries->size());
    for (const JSONValue& entry : *entries) {
        std::optional<T> item = T::read(&entry);
        if (!item)
            return invalid();
        list.append(std::move(*item));
    }
    return list;
}

// The elements of an array that read; the others are left out.
template<typename T> QList<T> readable(const JSONArray& entries)
{
    QList<T> list;
    for (const JSONValue& entry : entries) {
        // A skipped entry leaves no trace: three entries with one unreadable give a list of two,
        // in their original order.
        if (std::optional<T> item = T::read(&entry))
            list.append(std::move(*item));
    }
    return list;
}

} // namespace

Read<void> confirmation(const JSONObject& answer)
{
    // Comparing the optional with true also catches the empty case, so a missing "ok", one of
    // another kind and a plain false are all refused.
    if (wire::boolean(wire::field(answer, u"ok"_s)) != true)
        return invalid();
    return {};
}

Read<QList<NativePendingWraps>> pendingWraps(const JSONObject& answer)
{
    return everyOne<NativePendingWraps>(answer, u"documents"_s);
}

Read<std::optional<NativeSharedSnapshotRow>> snapshot(const JSONObject& answer)
{
    const JSONValue* value = wire::field(answer, u"snapshot"_s);
    // A missing "snapshot" and a null one differ: without the key the answer is malformed, while
    // null says that there is no snapshot and is a success without a value.
    if (!value)
        return invalid();
    if (value->isNull())
        return std::optional<NativeSharedSnapshotRow>();
    std::optional<NativeSharedSnapshotRow> row = NativeSharedSnapshotRow::read(value);
    if (!row)
        return invalid();
    return row;
}

Read<NativeSharedChangesPage> changes(const JSONObject& answer)
{
    // The page is read from the whole object, not from one field. The reader takes a pointer to a
    // JSON value, so the object is wrapped in a local that lives until the read is done.
    const JSONValue value(answer);
    return orInvalid(NativeSharedChangesPage::read(&value));
}

Read<NativePostedChange> postedChange(const JSONObject& answer)
{
    const auto seq = wire::whole(wire::field(answer, u"seq"_s), 1);
    const auto duplicate = wire::boolean(wire::field(answer, u"duplicate"_s));
    // This tests whether the two members were read, not what they hold: "duplicate": false is
    // present and passes, and a missing one is refused.
    if (!seq || !duplicate)
        return invalid();
    return NativePostedChange{*seq, *duplicate};
}

Read<NativeRotationHistory> rotationHistory(const JSONObject& answer)
{
    const JSONValue value(answer);
    return orInvalid(NativeRotationHistory::read(&value));
}

Read<NativeSharedLibraryRow> sharedRow(const JSONObject& answer)
{
    return orInvalid(NativeSharedLibraryRow::read(wire::field(answer, u"document"_s)));
}

Read<NativeSharedLibraryRow> sharedScript(const JSONObject& answer, const QString& documentId)
{
    Read<NativeSharedLibraryRow> row = sharedRow(answer);
    // The row is looked into only when it was read; a failed read skips the comparison and its
    // error is returned as it is.
    if (row && row->id != documentId)
        return invalid();
    return row;
}

Read<std::optional<NativeIdentityKeyRecord>> identityKey(const JSONObject& answer)
{
    // Same rule as for the snapshot: the key must be there, and null means that the account has no
    // identity key yet.
    const JSONValue* value = wire::field(answer, u"identityKey"_s);
    if (!value)
        return invalid();
    if (value->isNull())
        return std::optional<NativeIdentityKeyRecord>();
    std::optional<NativeIdentityKeyRecord> record = NativeIdentityKeyRecord::read(value);
    if (!record)
        return invalid();
    return record;
}

Read<NativeIdentityKeyRecord> writtenIdentityKey(const JSONObject& answer)
{
    const JSONValue whole(answer);
    // The whole object is tried first, so when it reads as a record, an "identityKey" inside it is
    // not looked at. The error comes only after both forms have failed.
    if (std::optional<NativeIdentityKeyRecord> record = NativeIdentityKeyRecord::read(&whole))
        return *record;
    return orInvalid(NativeIdentityKeyRecord::read(wire::field(answer, u"identityKey"_s)));
}

Read<QList<NativeSharedMember>> members(const JSONObject& answer)
{
    return orInvalid(NativeSharedMember::list(wire::field(answer, u"members"_s)));
}

// Reads the same field as members() but passes the empty optional on, leaving it to the caller
// whether a missing list matters.
std::optional<QList<NativeSharedMember>> invitedMembers(const JSONObject& answer)
{
    return NativeSharedMember::list(wire::field(answer, u"members"_s));
}

Read<NativeSharedLibraryListing> sharedLibrary(const JSONObject& answer)
{
    const JSONValue* collaboration = wire::field(answer, u"collaboration"_s);
    // An answer without "collaboration" is a success with no rows, no removals and a default
    // status; one that is there but can't be read is an error.
    if (!collaboration)
        return NativeSharedLibraryListing{};
    const std::optional<NativeCollaborationStatus> status = NativeCollaborationStatus::read(collaboration);
    if (!status)
        return invalid();
    NativeSharedLibraryListing library{{}, *status, {}};
    // This return must stay ahead of the "shared" check: with collaboration off, an answer without
    // that array is still accepted, and any rows or removals in it are ignored.
    if (!status->enabled)
        return library;
    const JSONArray* shared = wire::array(wire::field(answer, u"shared"_s));
    if (!shared)
        return invalid();
    // "removed" may be missing, unlike "shared", and then leaves the list empty. Entries that
    // aren't text, or are empty text, are skipped.
    if (const JSONArray* removed = wire::array(wire::field(answer, u"removed"_s))) {
        for (const JSONValue& entry : *removed) {
            if (std::optional<QString> id = wire::nonEmptyString(&entry))
                library.removed.append(std::move(*id));
        }
    }
    library.rows = readable<NativeSharedLibraryRow>(*shared);
    return library;
}

Read<QList<NativeSharedNotice>> notices(const JSONObject& answer)
{
    const JSONArray* entries = wire::array(wire::field(answer, u"notices"_s));
    if (!entries)
        return invalid();
    return readable<NativeSharedNotice>(*entries);
}

Read<qint64> marked(const JSONObject& answer)
{
    // Zero is a valid count, for when no notice was marked, so it must not be taken for a missing
    // number.
    return orInvalid(wire::whole(wire::field(answer, u"marked"_s), 0));
}

Read<QList<NativeAccessRequest>> accessRequests(const JSONObject& answer)
{
    return everyOne<NativeAccessRequest>(answer, u"requests"_s);
}

} // namespace NativeCollaborationAnswers
