/*
 * Checks the reader that turns one JSON object into a shared library row, or refuses the row as a
 * whole. A complete, valid row serves as the base; the tests change one field at a time and look
 * at whether the read still succeeds and what it yields. The helpers that parse, edit and describe
 * rows come from the shared test header.
 */
#include "service/NativeSharedLibraryRow.h"

#include "CollaborationJson.h"

using namespace Qt::StringLiterals;
using namespace collab_test;

namespace {

// Sets rotationRequired to true, so that its fallback to false can be seen later, and holds
// lastSeq at 0, which is allowed. The "extra" field is unknown to the reader and must not disturb
// it.
const std::string sharedLibraryRow = R"({
  "id": "doc-1", "role": "owner", "generation": 2,
  "wrappedKey": "wk", "wrappedBy": "user-a", "wrappedByKeyId": "key-a",
  "metaCt": "meta", "metaAuthorId": "user-a", "folderId": null,
  "joinedAt": "2026-01-02T03:04:05Z", "lastSeq": 0, "updatedAt": "2026-01-02T03:04:06Z",
  "deletedAt": null, "access": "edit", "listenAndAnalysisAllowed": true,
  "sharedBy": {"name": "Ana"}, "rotationRequired": true, "extra": [1, 2]
})";

} // namespace

TEST(NativeSharedLibraryRow, readsEveryField)
{
    const JSONValue value = json(sharedLibraryRow);

    const auto read = NativeSharedLibraryRow::read(&value);

    ASSERT_TRUE(read);
    // The values follow the member order of the struct, so two neighbours of the same type can be
    // swapped without a compile error. The name inside sharedBy moves up to third place, and the
    // null folderId and deletedAt become nullopt.
    const NativeSharedLibraryRow expected{u"doc-1"_s,
                                          NativeSharedRole::owner,
                                          u"Ana"_s,
                                          2,
                                          u"wk"_s,
                                          u"user-a"_s,
                                          u"key-a"_s,
                                          u"meta"_s,
                                          u"user-a"_s,
                                          std::nullopt,
                                          u"2026-01-02T03:04:05Z"_s,
                                          0,
                                          u"2026-01-02T03:04:06Z"_s,
                                          std::nullopt,
                                          NativeSharedAccess::Edit,
                                          true,
                                          true};
    EXPECT_EQ(*read, expected);
}

TEST(NativeSharedLibraryRow, refusesABrokenField)
{
    const Edit broken[] = {
        {"id", R"("")"},
        {"id", ""},
        {"role", R"("Owner")"},
        {"role", R"("reader")"},
        {"generation", "0"},
        {"generation", "3.5"},
        {"generation", "true"},
        {"generation", R"("3")"},
        {"generation", "9007199254740992"},
        {"lastSeq", "-1"},
        {"wrappedKey", ""},
        {"wrappedBy", ""},
        {"wrappedByKeyId", ""},
        {"metaCt", ""},
        {"metaAuthorId", ""},
        {"folderId", ""},
        {"deletedAt", ""},
        {"sharedBy", ""},
        {"wrappedKey", "1"},
        {"wrappedBy", R"("use\u0301r")"},
        {"metaAuthorId", R"("use\u0301r")"},
        {"sharedBy", "{}"},
        {"sharedBy", R"("Ana")"},
        {"sharedBy", R"({"name": 1})"},
        {"listenAndAnalysisAllowed", ""},
        {"listenAndAnalysisAllowed", "1"},
        {"access", R"("write")"},
        {"joinedAt", "null"},
        {"updatedAt", ""},
    };
    // Parsed once and const: every edit starts from the same valid row, so a refusal comes from
    // that one field.
    const JSONObject base = object(sharedLibraryRow);
    for (const Edit& edit : broken) {
        const JSONValue value = edited(base, edit);

        EXPECT_FALSE(NativeSharedLibraryRow::read(&value)) << describe(edit);
    }
}

TEST(NativeSharedLibraryRow, readsTheLenientFields)
{
    const JSONObject base = object(sharedLibraryRow);
    const auto read = [&](const Edit& edit) {
        const JSONValue value = edited(base, edit);
        return NativeSharedLibraryRow::read(&value);
    };

    EXPECT_EQ(read({"generation", "3.0"})->generation, 3);
    EXPECT_EQ(read({"generation", "9007199254740991"})->generation, 9007199254740991);
    EXPECT_EQ(read({"wrappedKey", "null"})->wrappedKey, std::nullopt);
    EXPECT_EQ(read({"folderId", R"("f1")"})->folderId, u"f1"_s);
    // A bare date is kept as it stands, so the field is taken as text and not checked for a time
    // of day.
    EXPECT_EQ(read({"deletedAt", R"("2026-02-01")"})->deletedAt, u"2026-02-01"_s);
    EXPECT_EQ(read({"sharedBy", "null"})->sharedByName, std::nullopt);
    // An empty name is still a name, unlike a null sharedBy, which gives none.
    EXPECT_EQ(read({"sharedBy", R"({"name": ""})"})->sharedByName, QString());
    EXPECT_EQ(read({"wrappedBy", R"("us\u00e9r")"})->wrappedBy, u"us\u00e9r"_s);
    EXPECT_EQ(read({"role", R"("root")"})->role, NativeSharedRole::root);
    // This flag falls back to false when it can't be read, whereas an unreadable
    // listenAndAnalysisAllowed refuses the whole row.
    EXPECT_FALSE(read({"rotationRequired", ""})->rotationRequired);
    EXPECT_FALSE(read({"rotationRequired", R"("yes")"})->rotationRequired);
    // Both rows are otherwise the same, so they compare equal only if "extra" leaves no trace in
    // the result.
    EXPECT_EQ(read({"extra", ""}), read({"extra", "null"}));
}

TEST(NativeSharedLibraryRow, refusesWhatIsNotAnObject)
{
    // Spelling out std::string turns each literal of the list into the type the parser helper is
    // given.
    for (const std::string text : {"[]", "null", "\"row\"", "3"}) {
        const JSONValue value = json(text);

        EXPECT_FALSE(NativeSharedLibraryRow::read(&value)) << text;
    }
    EXPECT_FALSE(NativeSharedLibraryRow::read(nullptr));
}
