/*
 * Converts one encrypted copy to and from a JSON object; the three sealed texts pass through as
 * they are, with no key involved. encoded and decode spell out the same eight keys, so a change to
 * one needs the same change in the other.
 */
#include "cloud/stores/NativeCloudCopy.h"

#include "cloud/stores/NativeCloudStoreFiles.h"

using namespace Qt::StringLiterals;

QByteArray NativeCloudCopy::encoded() const
{
    JsonWriter writer(NativeCloudStoreFiles::format());
    writer.beginObject();
    // The members are written in alphabetical order by hand, so a new one belongs in its sorted
    // place.
    writer.member(u"contentCt"_s, contentCt);
    writer.member(u"documentId"_s, documentId);
    writer.member(u"metaCt"_s, metaCt);
    writer.member(u"revision"_s, revision);
    writer.member(u"savedAt"_s, NativeCloudStoreFiles::seconds(savedAt));
    writer.member(u"userId"_s, userId);
    writer.member(u"version"_s, version);
    writer.member(u"wrappedDek"_s, wrappedDek);
    writer.endObject();
    return NativeCloudStoreFiles::finish(writer);
}

std::optional<NativeCloudCopy> NativeCloudCopy::decode(QByteArrayView bytes)
{
    auto members = NativeCloudStoreFiles::Members::read(bytes);
    if (!members)
        return std::nullopt;
    NativeCloudCopy copy;
    copy.contentCt = members->string(u"contentCt"_s);
    copy.documentId = members->string(u"documentId"_s);
    copy.metaCt = members->string(u"metaCt"_s);
    copy.revision = members->integer(u"revision"_s);
    copy.savedAt = members->time(u"savedAt"_s);
    copy.userId = members->string(u"userId"_s);
    copy.version = members->integer(u"version"_s);
    copy.wrappedDek = members->string(u"wrappedDek"_s);
    // One check after all the reads covers every member, so a partly filled copy is not returned.
    if (!members->ok())
        return std::nullopt;
    return copy;
}
