/*
 * Turns a script's sync record into JSON and back. Both directions must use the same member names
 * and agree on which may be absent, and reading collects failures in Members until one check at
 * the end.
 */
#include "cloud/stores/NativeCloudScriptRecord.h"

#include "cloud/stores/NativeCloudStoreFiles.h"

using namespace Qt::StringLiterals;

QByteArray NativeCloudScriptRecord::encoded() const
{
    JsonWriter writer(NativeCloudStoreFiles::format());
    writer.beginObject();
    // The calls run in alphabetical order of the names, in line with the file's sorted keys; a new
    // member belongs at its place in that order.
    writer.member(u"archivePending"_s, archivePending);
    writer.member(u"conflictNoticePending"_s, conflictNoticePending);
    writer.member(u"contentCt"_s, contentCt);
    writer.member(u"documentId"_s, documentId);
    writer.member(u"folderId"_s, folderId);
    writer.member(u"metaCt"_s, metaCt);
    writer.member(u"revision"_s, revision);
    writer.member(u"syncedAt"_s, syncedAt);
    writer.member(u"wrappedDek"_s, wrappedDek);
    writer.endObject();
    return NativeCloudStoreFiles::finish(writer);
}

std::optional<NativeCloudScriptRecord> NativeCloudScriptRecord::decode(QByteArrayView bytes)
{
    auto members = NativeCloudStoreFiles::Members::read(bytes);
    if (!members)
        return std::nullopt;
    NativeCloudScriptRecord record;
    record.archivePending = members->boolean(u"archivePending"_s);
    record.conflictNoticePending = members->boolean(u"conflictNoticePending"_s);
    // For the optional members, missing and null both read as nothing and are accepted, but a
    // wrong type, such as a number here, fails the whole record.
    record.contentCt = members->optionalString(u"contentCt"_s);
    record.documentId = members->string(u"documentId"_s);
    record.folderId = members->optionalString(u"folderId"_s);
    record.metaCt = members->optionalString(u"metaCt"_s);
    record.revision = members->optionalInteger(u"revision"_s);
    record.syncedAt = members->optionalString(u"syncedAt"_s);
    record.wrappedDek = members->string(u"wrappedDek"_s);
    if (!members->ok())
        return std::nullopt;
    return record;
}
