/*
 * Pins the JSON bodies of the upload types down to the last key. Each test fills an upload by
 * position, turns it into a JSON object and mostly compares the compact text, so a missing,
 * additional or renamed key fails. Empty and absent values matter most here, because they must
 * stay in the body.
 */
#include "service/NativeSharedUploads.h"

#include "platform/JsonWriter.h"

#include "CollaborationJson.h"

using namespace Qt::StringLiterals;
using namespace collab_test;

namespace {

std::string compact(const JSONObject& object)
{
    // Canonical output has sorted keys and no spaces, so the order in which an upload inserts its
    // keys does not matter. A failed write becomes an empty string, which matches none of the
    // expected bodies.
    return JsonWriter::write(object, JsonFormat::canonical()).value_or(QByteArray()).toStdString();
}

} // namespace

TEST(NativeSharedUploads, firstShareAlwaysCarriesGenerationOneAndFolder)
{
    NativeFirstShareUpload upload{u"d1"_s, 7, u"wk"_s, u"snap"_s, u"meta"_s, std::nullopt};

    const JSONObject withoutFolder = upload.json();
    upload.folderId = u"f1"_s;
    const JSONObject withFolder = upload.json();

    // Seven keys even without a folder: folderId is sent as null, not left out. The generation is
    // not among the values given above; json() adds the 1 itself.
    EXPECT_EQ(withoutFolder.size(), 7);
    EXPECT_EQ(withoutFolder.value(u"folderId"_s), JSONValue(nullptr));
    EXPECT_EQ(withoutFolder.value(u"generation"_s), JSONValue(1));
    EXPECT_EQ(withFolder.value(u"folderId"_s), JSONValue(u"f1"_s));
    EXPECT_EQ(compact(withFolder),
              R"({"documentId":"d1","folderId":"f1","fromRevision":7,"generation":1,)"
              R"("metaCt":"meta","snapshotCt":"snap","wrappedKey":"wk"})");
}

TEST(NativeSharedUploads, snapshotCarriesABooleanAndAnArrayEvenWhenEmpty)
{
    NativeSharedSnapshotUpload upload{2, 9, 4, true, QString(), {}};

    // The empty text and the empty list are written as "" and [], neither dropped nor turned into
    // null.
    EXPECT_EQ(compact(upload.json()),
              R"({"baseRevision":4,"carried":[],"ct":"","generation":2,"holdsUnlogged":true,"throughSeq":9})");
    upload.holdsUnlogged = false;
    // The list keeps its order, and the second entry keeps its ct key although the text is empty.
    upload.carried = {{u"b1"_s, u"c1"_s}, {u"b2"_s, QString()}};
    EXPECT_EQ(compact(upload.json()),
              R"({"baseRevision":4,"carried":[{"batchId":"b1","ct":"c1"},)"
              R"({"batchId":"b2","ct":""}],"ct":"","generation":2,)"
              R"("holdsUnlogged":false,"throughSeq":9})");
}

TEST(NativeSharedUploads, smallBodiesKeepEveryKey)
{
    EXPECT_EQ(compact(NativeIdentityKeyUpload{QString(), u"k"_s, u"s"_s}.json()),
              R"({"keyId":"k","publicKey":"","sealedPrivateKey":"s"})");
    EXPECT_EQ(compact(NativeSharedChangeUpload{u"b"_s, 3, u"c"_s}.json()),
              R"({"batchId":"b","ct":"c","generation":3})");
    // The same three keys make up each entry of "wraps" in the rotation body below.
    EXPECT_EQ(compact(NativeWrapUpload{u"u"_s, u"k"_s, u"w"_s}.wireObject()),
              R"({"identityKeyId":"k","userId":"u","wrappedKey":"w"})");
}

TEST(NativeSharedUploads, rotationHasNineKeys)
{
    // The three leading numbers are generation, throughSeq and baseRevision, so 3, 10 and 2 land
    // under keys that the sorted body lists in another order. Being all different, they would
    // expose a swap.
    const NativeRotationUpload upload{3, 10, 2, u"s"_s, u"m"_s, u"n"_s, {{u"u"_s, u"k"_s, u"w"_s}}, {u"p"_s}, {}};

    EXPECT_EQ(compact(upload.json()),
              R"({"baseRevision":2,"carried":[],"generation":3,"metaCt":"m","noteCt":"n","pending":["p"],)"
              R"("snapshotCt":"s","throughSeq":10,"wraps":[{"identityKeyId":"k","userId":"u","wrappedKey":"w"}]})");
}
