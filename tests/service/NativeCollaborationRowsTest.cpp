/*
 * Reads single rows and lists of the collaboration protocol from JSON text and compares them with
 * expected values. The refusal cases share one pattern: start from a text that reads well, change
 * one field, and expect no value, so a refusal can be put down to that field. Nested lists are
 * held to the same standard, and one bad entry spoils its parent. Together the cases fix the
 * ranges, exact spellings and null rules each type keeps.
 */
#include "service/NativeAccessRequest.h"
#include "service/NativePendingWraps.h"
#include "service/NativeSharedChangesPage.h"
#include "service/NativeSharedMember.h"
#include "service/NativeSharedNotice.h"

#include "CollaborationJson.h"

using namespace Qt::StringLiterals;
using namespace collab_test;

namespace {

// The escape is left for the JSON parser, since a raw string does not interpret it. It gives the
// author id a single precomposed é, the form that is accepted; the refusal cases use e followed by
// a combining accent.
const std::string page = R"({"generation": 1, "lastSeq": 2, "snapshotThroughSeq": 0, "snapshotRevision": 0,
  "holdsUnlogged": false, "unloggedRevision": 0,
  "changes": [{"seq": 1, "authorId": "", "generation": 1, "ct": "c1"},
              {"seq": 2, "authorId": "us\u00e9r", "generation": 1, "ct": ""}]})";

const std::string joined = R"({"userId": "u1", "name": "Ana", "email": "ana@example.test", "image": null,
  "role": "editor", "joinedAt": "t", "keyState": "ready", "you": false,
  "identityKey": {"publicKey": "pk", "keyId": "k1", "version": 1}})";

const std::string invite = R"({"pending": true, "email": "bo@example.test", "role": "owner", "invitedAt": "t"})";

// The readers take a pointer. Binding the value to a reference first lets a test pass the
// temporary that an edit returns, which lives until the call is over.
template<typename T> std::optional<T> readValue(const JSONValue& value)
{
    return T::read(&value);
}

template<typename T> std::optional<T> readText(const std::string& text)
{
    return readValue<T>(json(text));
}

std::optional<QList<NativeSharedMember>> list(const std::string& text)
{
    const JSONValue value = json(text);
    return NativeSharedMember::list(&value);
}

} // namespace

TEST(NativeSharedChangesPage, readsRowsInOrder)
{
    const auto read = readText<NativeSharedChangesPage>(page);

    ASSERT_TRUE(read);
    EXPECT_EQ(read->lastSeq, 2);
    ASSERT_EQ(read->changes.size(), 2);
    EXPECT_EQ(read->changes[0], (NativeSharedChangeRow{1, QString(), 1, u"c1"_s}));
    // The precomposed letter arrives unchanged. An empty author id, as in the first row, is valid
    // as well.
    EXPECT_EQ(read->changes[1].authorId, u"us\u00e9r"_s);
}

TEST(NativeSharedChangesPage, oneBrokenFieldOrRowSpoilsThePage)
{
    // Generations and a row's seq start at 1, while lastSeq may be 0 but not negative. Flags must
    // be real booleans, so 0 is refused for holdsUnlogged. An author id spelled with a combining
    // accent is refused, as two spellings of the same text would otherwise compare as different
    // users.
    const Edit broken[] = {
        {"changes", ""},
        {"changes", "null"},
        {"changes", "{}"},
        {"generation", "0"},
        {"lastSeq", "-1"},
        {"snapshotThroughSeq", ""},
        {"snapshotRevision", "0.5"},
        {"holdsUnlogged", "0"},
        {"unloggedRevision", ""},
        {"changes", R"([{"seq": 0, "authorId": "", "generation": 1, "ct": ""}])"},
        {"changes", R"([{"seq": 1, "authorId": "use\u0301r", "generation": 1, "ct": ""}])"},
        {"changes", R"([{"seq": 1, "authorId": "", "generation": 0, "ct": ""}])"},
        {"changes", R"([{"seq": 1, "authorId": "", "generation": 1}])"},
        {"changes", R"([{"seq": 1, "authorId": "", "generation": 1, "ct": ""}, 7])"},
    };
    const JSONObject base = object(page);
    for (const Edit& edit : broken) {
        const JSONValue value = edited(base, edit);

        EXPECT_FALSE(NativeSharedChangesPage::read(&value)) << describe(edit);
    }
    EXPECT_FALSE(readText<NativeSharedChangesPage>("{}"));
    // Two edits in a row give the page of a script without changes: no rows and lastSeq 0, which
    // is valid although a row with seq 0 is not.
    const JSONValue empty = edited(*edited(base, {"changes", "[]"}).as<JSONObject>(), {"lastSeq", "0"});
    EXPECT_EQ(NativeSharedChangesPage::read(&empty)->changes.size(), 0);
}

TEST(NativeSharedSnapshotRow, readsAndRefuses)
{
    const std::string text = R"({"generation": 2, "throughSeq": 5, "snapshotRevision": 3, "holdsUnlogged": true,
      "unloggedRevision": 1, "authorId": "u1", "ct": "sealed"})";

    EXPECT_EQ(readText<NativeSharedSnapshotRow>(text),
              (NativeSharedSnapshotRow{2, 5, 3, true, 1, u"u1"_s, u"sealed"_s}));
    const JSONObject base = object(text);
    // The same limits hold for a snapshot: generation 0, throughSeq -1 and revision 1.5 are
    // refused. The author id must be a string, so null is not a way to leave it open.
    for (const Edit& edit : {Edit{"generation", "0"}, Edit{"throughSeq", "-1"}, Edit{"holdsUnlogged", "1"},
                             Edit{"authorId", "null"}, Edit{"ct", ""}, Edit{"unloggedRevision", "1.5"}}) {
        const JSONValue value = edited(base, edit);
        EXPECT_FALSE(NativeSharedSnapshotRow::read(&value)) << describe(edit);
    }
}

TEST(NativeSharedMember, readsJoinedMembersAndInvites)
{
    const auto member = readText<NativeSharedMember>(joined);
    const auto pending = readText<NativeSharedMember>(invite);

    // An entry is either joined or invited, and the matching accessor tells which. Checking it
    // before the dereference keeps a wrong kind from crashing the test.
    ASSERT_TRUE(member && member->joined());
    EXPECT_EQ(member->joined()->identityKey, (NativeListedKey{u"pk"_s, u"k1"_s, 1}));
    EXPECT_EQ(member->joined()->image, std::nullopt);
    ASSERT_TRUE(pending && pending->invited());
    EXPECT_EQ(*pending->invited(), (NativePendingInvite{u"bo@example.test"_s, NativeInviteRole::owner, u"t"_s}));
    // A null identity key is a valid member without a key. A key that is present but broken, such
    // as version 0, is refused in the next test and not treated as absent.
    const JSONValue noKey = edited(object(joined), {"identityKey", "null"});
    EXPECT_EQ(NativeSharedMember::read(&noKey)->joined()->identityKey, std::nullopt);
}

TEST(NativeSharedMember, refusesBrokenEntries)
{
    // Roles and key states match by exact spelling, case included. The pending member is no
    // ordinary flag: false, 1 and null spoil a joined entry, and the string "true" spoils an
    // invite, although leaving it out of a joined entry is fine. The role root is refused for an
    // invite but accepted for a joined member in the list test.
    const std::pair<std::string, Edit> broken[] = {
        {joined, {"userId", R"("")"}},
        {joined, {"userId", R"("use\u0301r")"}},
        {joined, {"role", R"("Owner")"}},
        {joined, {"role", R"("reader")"}},
        {joined, {"identityKey", ""}},
        {joined, {"identityKey", R"({"publicKey": "pk", "keyId": "k1", "version": 0})"}},
        {joined, {"image", ""}},
        {joined, {"you", "0"}},
        {joined, {"keyState", R"("Ready")"}},
        {joined, {"pending", "false"}},
        {joined, {"pending", "1"}},
        {joined, {"pending", "null"}},
        {invite, {"invitedAt", ""}},
        {invite, {"role", R"("root")"}},
        {invite, {"pending", R"("true")"}},
    };
    for (const auto& [text, edit] : broken) {
        const JSONValue value = edited(object(text), edit);

        EXPECT_FALSE(NativeSharedMember::read(&value)) << describe(edit);
    }
}

TEST(NativeSharedMember, listRefusesADuplicateJoinedMember)
{
    const std::string other = R"({"userId": "u2", "name": "", "email": "", "image": "i", "role": "root",
      "joinedAt": "t", "keyState": "waiting", "you": true, "identityKey": null})";

    // The same invite twice is allowed, so all four entries stay; only a repeated joined member
    // refuses the list. The empty fallback turns a refused list into size 0, which fails the
    // comparison.
    EXPECT_EQ(list("[" + joined + "," + invite + "," + invite + "," + other + "]")
                  .value_or(QList<NativeSharedMember>())
                  .size(),
              4);
    EXPECT_FALSE(list("[" + joined + "," + joined + "]"));
    EXPECT_FALSE(list("[" + joined + ", {}]"));
    EXPECT_FALSE(list(joined));
    EXPECT_EQ(list("[]"), QList<NativeSharedMember>());
}

TEST(NativeSharedMember, listRefusesMoreEntriesThanAnyScriptHas)
{
    // Writes a comma before every entry but the first, so a count of 2 gives [invite,invite].
    // Repeated invites are allowed, which leaves the length as the only reason for a refusal.
    const auto invites = [](qsizetype count) {
        std::string text = "[";
        for (qsizetype i = 0; i < count; ++i)
            text += (i ? "," : "") + invite;
        return text + "]";
    };

    // The limit itself is still accepted and one more is refused. The list is refused as a whole,
    // not cut down to the limit.
    EXPECT_EQ(list(invites(NativeSharedMember::maximumListed)).value_or(QList<NativeSharedMember>()).size(),
              NativeSharedMember::maximumListed);
    EXPECT_FALSE(list(invites(NativeSharedMember::maximumListed + 1)));
    EXPECT_FALSE(list(invites(100'000)));
}

TEST(NativePendingWraps, readsAndRefusesAsAWhole)
{
    const std::string wrap = R"({"userId": "u1", "publicKey": "pk", "identityKeyId": "k", "identityKeyVersion": 2,
      "reason": "reseal", "email": "a@example.test"})";
    const std::string wraps = R"({"documentId": "d", "generation": 1, "pending": [)" + wrap + "]}";

    const auto read = readText<NativePendingWraps>(wraps);

    ASSERT_TRUE(read);
    // value(0) gives a default entry if the list is empty, so a lost entry shows up as a mismatch
    // rather than an access out of range.
    EXPECT_EQ(read->pending.value(0),
              (NativePendingWrap{u"u1"_s, u"pk"_s, u"k"_s, 2, NativePendingWrapReason::reseal, u"a@example.test"_s}));
    const Edit broken[] = {
        {"documentId", R"("")"}, {"generation", "0"}, {"pending", "null"}, {"pending", "[" + wrap + ", {}]"}};
    for (const Edit& edit : broken) {
        const JSONValue value = edited(object(wraps), edit);
        EXPECT_FALSE(NativePendingWraps::read(&value)) << describe(edit);
    }
    // These edits go to a single pending entry. The reason must be a known word: reseal was read
    // above, rekey is refused.
    for (const Edit& edit : {Edit{"userId", R"("")"}, Edit{"identityKeyVersion", "0"}, Edit{"reason", R"("rekey")"}}) {
        const JSONValue value = edited(object(wrap), edit);
        EXPECT_FALSE(NativePendingWrap::read(&value)) << describe(edit);
    }
}

TEST(NativeRotationHistory, readsNotesAndWraps)
{
    const std::string text = R"({"notes": [{"generation": 2, "authorId": "", "ct": "n"}],
      "wraps": [{"generation": 1, "wrappedKey": "w", "wrappedBy": null, "wrappedByKeyId": "k"}]})";

    const auto read = readText<NativeRotationHistory>(text);

    ASSERT_TRUE(read);
    EXPECT_EQ(read->notes.value(0), (NativeRotationHistory::Note{2, QString(), u"n"_s}));
    EXPECT_EQ(read->wraps.value(0), (NativeRotationHistory::Wrap{1, u"w"_s, std::nullopt, u"k"_s}));
    // Notes start at generation 2, so 1 is refused there though it is valid for a wrap. The fourth
    // case leaves out wrappedBy: null is accepted for it, but the member has to be present.
    const Edit broken[] = {
        {"notes", ""},
        {"wraps", "null"},
        {"notes", R"([{"generation": 1, "authorId": "", "ct": "n"}])"},
        {"wraps", R"([{"generation": 1, "wrappedKey": "w", "wrappedByKeyId": null}])"},
        {"wraps", R"([{"generation": 1, "wrappedKey": "w", "wrappedBy": "use\u0301r", "wrappedByKeyId": null}])"},
    };
    for (const Edit& edit : broken) {
        const JSONValue value = edited(object(text), edit);
        EXPECT_FALSE(NativeRotationHistory::read(&value)) << describe(edit);
    }
}

TEST(NativeSharedNotice, readsNoticesStatusAndAccessRequests)
{
    const std::string notice = R"({"id": "n1", "kind": "access_requested", "documentId": "", "actorId": "",
      "createdAt": "t"})";
    const std::string request = R"({"id": "r1", "requesterId": "u1", "name": "", "email": "", "image": null,
      "createdAt": "t"})";

    EXPECT_EQ(readText<NativeSharedNotice>(notice),
              (NativeSharedNotice{u"n1"_s, NativeSharedNoticeKind::accessRequested, QString(), QString(), u"t"_s}));
    // The kind is matched by its wire spelling, access_requested; the enumerator's own spelling is
    // refused. The notice's id may not be empty, while its document and actor ids may.
    EXPECT_FALSE(readValue<NativeSharedNotice>(edited(object(notice), {"kind", R"("accessRequested")"})));
    EXPECT_FALSE(readValue<NativeSharedNotice>(edited(object(notice), {"id", R"("")"})));
    EXPECT_EQ(readText<NativeCollaborationStatus>(R"({"enabled": true})"), NativeCollaborationStatus{true});
    EXPECT_FALSE(readText<NativeCollaborationStatus>(R"({"enabled": 1})"));
    EXPECT_EQ(readText<NativeAccessRequest>(request),
              (NativeAccessRequest{u"r1"_s, u"u1"_s, QString(), QString(), std::nullopt, u"t"_s}));
    // A request needs its own id and a requester id in precomposed form. Name and email may be
    // empty, and image may be null, as the text above shows.
    for (const Edit& edit : {Edit{"image", ""}, Edit{"requesterId", R"("")"}, Edit{"requesterId", R"("use\u0301r")"},
                             Edit{"id", R"("")"}, Edit{"createdAt", "3"}}) {
        EXPECT_FALSE(readValue<NativeAccessRequest>(edited(object(request), edit))) << describe(edit);
    }
}
