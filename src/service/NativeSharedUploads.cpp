/*
 * Turns the upload structs into the JSON objects that go out as request bodies. Each json() copies
 * its fields under fixed wire names, and the snapshot and rotation bodies nest further objects
 * through arrayOf, which calls the item's own json() or wireObject(). Nothing is checked or
 * encrypted here, so the fields must already hold their final sealed text.
 */
#include "service/NativeSharedUploads.h"

using namespace Qt::StringLiterals;

namespace {

// Keeps the list's order, and an empty list becomes an empty array, so the key that holds it is
// still written.
template<typename T, typename Write> JSONArray arrayOf(const QList<T>& items, Write write)
{
    JSONArray array;
    array.reserve(items.size());
    for (const T& item : items)
        array.append(write(item));
    return array;
}

} // namespace

JSONObject NativeFirstShareUpload::json() const
{
    // Both branches of folderId are a JSONValue, so an absent folder becomes null while a present
    // but empty id stays an empty string.
    return {
        {u"documentId"_s, documentId},
        {u"fromRevision"_s, fromRevision},
        {u"generation"_s, 1},
        {u"wrappedKey"_s, wrappedKey},
        {u"snapshotCt"_s, snapshotCt},
        {u"metaCt"_s, metaCt},
        {u"folderId"_s, folderId ? JSONValue(*folderId) : JSONValue(nullptr)},
    };
}

JSONObject NativeIdentityKeyUpload::json() const
{
    return {
        {u"publicKey"_s, publicKey},
        {u"keyId"_s, keyId},
        {u"sealedPrivateKey"_s, sealedPrivateKey},
    };
}

JSONObject NativeSharedChangeUpload::json() const
{
    return {
        {u"batchId"_s, batchId},
        {u"generation"_s, generation},
        {u"ct"_s, ct},
    };
}

JSONObject NativeCarriedBatch::json() const
{
    // Names no generation, unlike a posted change: the snapshot or rotation body around it states
    // one.
    return {
        {u"batchId"_s, batchId},
        {u"ct"_s, ct},
    };
}

JSONObject NativeSharedSnapshotUpload::json() const
{
    return {
        {u"generation"_s, generation},
        {u"throughSeq"_s, throughSeq},
        {u"baseRevision"_s, baseRevision},
        {u"holdsUnlogged"_s, holdsUnlogged},
        {u"ct"_s, ct},
        {u"carried"_s, arrayOf(carried, [](const NativeCarriedBatch& b) { return JSONValue(b.json()); })},
    };
}

JSONObject NativeWrapUpload::wireObject() const
{
    return {
        {u"userId"_s, userId},
        {u"identityKeyId"_s, identityKeyId},
        {u"wrappedKey"_s, wrappedKey},
    };
}

JSONObject NativeRotationUpload::json() const
{
    return {
        {u"generation"_s, generation},
        {u"throughSeq"_s, throughSeq},
        {u"baseRevision"_s, baseRevision},
        {u"snapshotCt"_s, snapshotCt},
        {u"metaCt"_s, metaCt},
        {u"noteCt"_s, noteCt},
        {u"wraps"_s, arrayOf(wraps, [](const NativeWrapUpload& w) { return JSONValue(w.wireObject()); })},
        {u"pending"_s, arrayOf(pending, [](const QString& id) { return JSONValue(id); })},
        {u"carried"_s, arrayOf(carried, [](const NativeCarriedBatch& b) { return JSONValue(b.json()); })},
    };
}
