/*
 * Checks how a JSON answer becomes a cloud row, either sealed or plaintext, and which answers give
 * no row at all. Each case goes through the real JSON reader before it is decoded, so malformed
 * text is covered too. The last test checks the refusal that marks a document as shared, which
 * depends on the status and the body together.
 */
#include "cloud/service/NativeCloudRow.h"
#include "cloud/service/NativeCloudSyncRefusal.h"

#include "platform/JsonReader.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Text that does not parse is handed on as a null pointer, which must decode to no row just as a
// wrong shape does.
std::optional<NativeCloudRow> decode(const QByteArray& json)
{
    const auto value = JsonReader::read(json);
    return NativeCloudRow::decoded(value ? &*value : nullptr);
}

struct RowCase {
    const char* name;
    QByteArray json;
    std::optional<NativeCloudRow> row;
};

} // namespace

TEST(NativeCloudRowTest, decodesWhatTheServiceSends)
{
    const NativeCloudRow::Sealed sealed{u"w"_s, u"c"_s, u"m"_s};
    // The sealed form is tried first and needs the row's own id; otherwise the document is used,
    // with the id inside it. A revision of 4.99 becomes 4, but the string "4" is refused. A bad
    // time costs only the time, while a bad revision costs the row. Plaintext is compared as
    // bytes, with its keys in sorted order: title then id comes back as id then title.
    const std::vector<RowCase> cases{
        {"sealed",
         R"({"id":"s","revision":4,"syncedAt":"2026-01-02T03:04:05Z","wrappedDek":"w","contentCt":"c","metaCt":"m"})",
         NativeCloudRow{u"s"_s, 4, u"2026-01-02T03:04:05Z"_s, sealed}},
        {"fraction cut off, time not a string",
         R"({"id":"s","revision":4.99,"syncedAt":5,"wrappedDek":"w","contentCt":"c","metaCt":"m"})",
         NativeCloudRow{u"s"_s, 4, std::nullopt, sealed}},
        {"plaintext takes the script's own id", R"({"id":"outer","revision":2,"document":{"title":"T","id":"inner"}})",
         NativeCloudRow{u"inner"_s, 2, std::nullopt, NativeCloudRow::Plaintext{R"({"id":"inner","title":"T"})"}}},
        {"sealed without id falls back to plaintext", R"({"revision":2,"wrappedDek":"w","contentCt":"c","metaCt":"m"})",
         std::nullopt},
        {"sealed without id, with a script",
         R"({"revision":2,"wrappedDek":"w","contentCt":"c","metaCt":"m","document":{"id":"d"}})",
         NativeCloudRow{u"d"_s, 2, std::nullopt, NativeCloudRow::Plaintext{R"({"id":"d"})"}}},
        {"script without id", R"({"revision":2,"document":{"title":"T"}})", std::nullopt},
        {"revision as digits in a string", R"({"id":"s","revision":"4","wrappedDek":"w","contentCt":"c","metaCt":"m"})",
         std::nullopt},
        {"no revision", R"({"id":"s","wrappedDek":"w","contentCt":"c","metaCt":"m"})", std::nullopt},
        {"meta not a string", R"({"id":"s","revision":1,"wrappedDek":"w","contentCt":"c","metaCt":null})",
         std::nullopt},
        {"not an object", R"([1,2])", std::nullopt},
        {"not JSON", "revision", std::nullopt},
    };
    for (const RowCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decode(row.json), row.row);
    }
}

TEST(NativeCloudRowTest, rowsCompareByValue)
{
    const NativeCloudRow sealed{u"s"_s, 1, std::nullopt, NativeCloudRow::Sealed{u"w"_s, u"c"_s, u"m"_s}};
    const NativeCloudRow plain{u"s"_s, 1, std::nullopt, NativeCloudRow::Plaintext{"{}"}};

    EXPECT_EQ(sealed, (NativeCloudRow{u"s"_s, 1, std::nullopt, NativeCloudRow::Sealed{u"w"_s, u"c"_s, u"m"_s}}));
    EXPECT_NE(sealed, plain);
}

// Neither half is enough alone: 409 with the right code and 410 with another code both fail, as do
// an array and an empty body.
TEST(NativeCloudSyncRefusalTest, onlyASharedCodeWith410MeansShared)
{
    EXPECT_TRUE(NativeCloudSyncRefusal::isDocumentShared(410, R"({"code":"document_shared"})"));
    EXPECT_FALSE(NativeCloudSyncRefusal::isDocumentShared(409, R"({"code":"document_shared"})"));
    EXPECT_FALSE(NativeCloudSyncRefusal::isDocumentShared(410, R"({"code":"other"})"));
    EXPECT_FALSE(NativeCloudSyncRefusal::isDocumentShared(410, R"(["document_shared"])"));
    EXPECT_FALSE(NativeCloudSyncRefusal::isDocumentShared(410, ""));
}
