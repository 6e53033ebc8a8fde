/*
 * Writes one queued save as a JSON object and reads it back. Both functions name the members
 * separately, so a name or type changed in one must change in the other, or entries already
 * written no longer decode.
 */
#include "cloud/stores/NativeQueuedSave.h"

#include "cloud/stores/NativeCloudStoreFiles.h"

using namespace Qt::StringLiterals;

QByteArray NativeQueuedSave::encoded() const
{
    JsonWriter writer(NativeCloudStoreFiles::format());
    writer.beginObject();
    writer.member(u"attempted"_s, attempted);
    writer.member(u"baseRevision"_s, baseRevision);
    writer.member(u"contentCt"_s, contentCt);
    writer.member(u"documentId"_s, documentId);
    writer.member(u"folderId"_s, folderId);
    writer.member(u"metaCt"_s, metaCt);
    writer.member(u"mutationId"_s, mutationId);
    // Fractions carry the milliseconds: 1500 ms after the start of 1970 is written as 1.5.
    writer.member(u"queuedAt"_s, NativeCloudStoreFiles::seconds(queuedAt));
    writer.member(u"sequence"_s, sequence);
    writer.member(u"wrappedDek"_s, wrappedDek);
    writer.endObject();
    return NativeCloudStoreFiles::finish(writer);
}

std::optional<NativeQueuedSave> NativeQueuedSave::decode(QByteArrayView bytes)
{
    auto members = NativeCloudStoreFiles::Members::read(bytes);
    if (!members)
        return std::nullopt;
    NativeQueuedSave save;
    save.attempted = members->boolean(u"attempted"_s);
    // Absent or null leaves this empty and is no failure; a value of the wrong type fails the
    // whole entry.
    save.baseRevision = members->optionalInteger(u"baseRevision"_s);
    save.contentCt = members->string(u"contentCt"_s);
    save.documentId = members->string(u"documentId"_s);
    save.folderId = members->optionalString(u"folderId"_s);
    save.metaCt = members->string(u"metaCt"_s);
    save.mutationId = members->string(u"mutationId"_s);
    save.queuedAt = members->time(u"queuedAt"_s);
    save.sequence = members->integer(u"sequence"_s);
    save.wrappedDek = members->string(u"wrappedDek"_s);
    // Checked once after all reads, so a partly filled save never leaves this function.
    if (!members->ok())
        return std::nullopt;
    return save;
}
