// The recovery data's file format, apart from the store so that its reader builds on its own.

#include "cloud/stores/NativeCloudCopyStore.h"

#include "cloud/stores/NativeCloudStoreFiles.h"

using namespace Qt::StringLiterals;

// Writes the four members in alphabetical order, which a new member has to fit into. Both lists
// keep the order of their entries, and an empty list still gets its key, with an empty array.
QByteArray NativeCloudCopyStore::encodeKeys(const NativeCloudCopyKeys& keys)
{
    JsonWriter writer(NativeCloudStoreFiles::format());
    const auto strings = [&](const QString& key, const QStringList& list) {
        writer.key(key);
        writer.beginArray();
        for (const QString& text : list)
            writer.value(text);
        writer.endArray();
    };
    writer.beginObject();
    writer.member(u"amkCheck"_s, keys.amkCheck);
    strings(u"methodIds"_s, keys.methodIds);
    strings(u"recoveryWrapped"_s, keys.recoveryWrapped);
    writer.member(u"userId"_s, keys.userId);
    writer.endObject();
    return NativeCloudStoreFiles::finish(writer);
}

// Reads the same four keys that encodeKeys writes, so the two must change together. Bytes that
// can't be read as members give nothing.
std::optional<NativeCloudCopyKeys> NativeCloudCopyStore::decodeKeys(QByteArrayView bytes)
{
    auto members = NativeCloudStoreFiles::Members::read(bytes);
    if (!members)
        return std::nullopt;
    NativeCloudCopyKeys keys;
    keys.amkCheck = members->string(u"amkCheck"_s);
    keys.methodIds = members->strings(u"methodIds"_s);
    keys.recoveryWrapped = members->strings(u"recoveryWrapped"_s);
    keys.userId = members->string(u"userId"_s);
    // Asked once, after the last read, so keys with only some members filled in are not handed
    // out.
    if (!members->ok())
        return std::nullopt;
    return keys;
}
