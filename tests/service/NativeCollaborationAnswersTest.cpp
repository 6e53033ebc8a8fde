/*
 * Feeds small JSON answers to the answer readers and compares what comes back. Apart from the
 * reader for invited members, which reports an unusable list as no value, a reader gives either a
 * value or the invalid-response error, and the local helper accepts only that error as a failure.
 * The cases also fix how much damage an answer may carry: some lists are refused for one bad
 * entry, others drop the entry and keep the rest.
 */
#include "service/NativeCollaborationAnswers.h"

#include "CollaborationJson.h"

using namespace Qt::StringLiterals;
using namespace collab_test;
namespace answers = NativeCollaborationAnswers;

namespace {

const NativeSharedSyncError invalid = NativeSharedSyncError::invalidResponse();

// A complete row kept as text so that tests can splice it into larger answers; it has to stay one
// well-formed object. The sharing test relies on its id being doc-1.
const std::string row = R"({"id": "doc-1", "role": "editor", "generation": 1, "wrappedKey": null, "wrappedBy": null,
  "wrappedByKeyId": null, "metaCt": null, "metaAuthorId": null, "folderId": null, "joinedAt": "t", "lastSeq": 0,
  "updatedAt": "t", "deletedAt": null, "access": "read", "listenAndAnalysisAllowed": false, "sharedBy": null})";

const std::string key = R"({"publicKey": "pk", "keyId": "k", "sealedPrivateKey": "s", "version": 1})";

// A read that failed with some other error returns false here, so the tests pin which error
// callers get and not just that reading failed.
template<typename T> bool fails(const answers::Read<T>& read)
{
    return !read && read.error() == invalid;
}

} // namespace

TEST(NativeCollaborationAnswers, confirmationNeedsOkTrue)
{
    EXPECT_TRUE(answers::confirmation(object(R"({"ok": true, "other": 1})")));
    // Only the JSON boolean true confirms: the number 1 and the string "true" are refused like
    // false or a missing member.
    for (const std::string text : {R"({"ok": false})", R"({"ok": 1})", R"({"ok": "true"})", "{}"})
        EXPECT_TRUE(fails(answers::confirmation(object(text)))) << text;
}

TEST(NativeCollaborationAnswers, snapshotChangesAndPostedChange)
{
    // The fallback is a filled optional, so a failed read would compare unequal to nullopt. This
    // keeps an explicit null, a valid answer without a snapshot, apart from the absent member
    // refused on the next line.
    EXPECT_EQ(answers::snapshot(object(R"({"snapshot": null})")).value_or(NativeSharedSnapshotRow()), std::nullopt);
    EXPECT_TRUE(fails(answers::snapshot(object("{}"))));
    EXPECT_TRUE(fails(answers::snapshot(object(R"({"snapshot": {"generation": 1}})"))));
    EXPECT_TRUE(fails(answers::changes(object("{}"))));

    EXPECT_EQ(answers::postedChange(object(R"({"seq": 7, "duplicate": false})")), (NativePostedChange{7, false}));
    EXPECT_EQ(answers::postedChange(object(R"({"seq": 7.0, "duplicate": true})")), (NativePostedChange{7, true}));
    // seq must be a whole number of at least 1. 7.0 was read as 7 above, while 0, 7.5, a string
    // and a boolean are refused.
    for (const std::string text : {R"({"seq": 0, "duplicate": false})", R"({"seq": 7.5, "duplicate": false})",
                                   R"({"seq": "7", "duplicate": false})", R"({"seq": true, "duplicate": false})",
                                   R"({"seq": 7})", R"({"seq": 7, "duplicate": 1})"})
        EXPECT_TRUE(fails(answers::postedChange(object(text)))) << text;
}

TEST(NativeCollaborationAnswers, pendingWrapsFailAsAWhole)
{
    const std::string wraps = R"({"documentId": "d", "generation": 1, "pending": []})";

    EXPECT_EQ(answers::pendingWraps(object(R"({"documents": []})"))->size(), 0);
    EXPECT_EQ(answers::pendingWraps(object(R"({"documents": [)" + wraps + "]}"))->size(), 1);
    // The first entry is readable on its own, but the {} after it makes the whole answer fail
    // instead of shortening the list.
    EXPECT_TRUE(fails(answers::pendingWraps(object(R"({"documents": [)" + wraps + ", {}]}"))));
    EXPECT_TRUE(fails(answers::pendingWraps(object("{}"))));
    EXPECT_TRUE(fails(answers::pendingWraps(object(R"({"documents": null})"))));
}

TEST(NativeCollaborationAnswers, sharingAndIdentityKeys)
{
    const JSONObject answer = object(R"({"document": )" + row + "}");

    EXPECT_EQ(answers::sharedRow(answer)->id, u"doc-1"_s);
    EXPECT_TRUE(answers::sharedScript(answer, u"doc-1"_s));
    // The row is readable, but it carries doc-1 while the caller asked for doc-2, so it is refused
    // rather than handed over for the wrong document.
    EXPECT_TRUE(fails(answers::sharedScript(answer, u"doc-2"_s)));
    EXPECT_TRUE(fails(answers::sharedRow(object("{}"))));
    EXPECT_TRUE(fails(answers::sharedRow(object(R"({"document": {}})"))));

    EXPECT_EQ(answers::identityKey(object(R"({"identityKey": null})")).value_or(NativeIdentityKeyRecord()),
              std::nullopt);
    EXPECT_EQ(answers::identityKey(object(R"({"identityKey": )" + key + "}"))->value().keyId, u"k"_s);
    EXPECT_TRUE(fails(answers::identityKey(object("{}"))));
    EXPECT_TRUE(fails(answers::identityKey(object(R"({"identityKey": {"version": 1}})"))));
    // The written key may come as the bare record or under identityKey; an answer holding neither
    // fails.
    EXPECT_EQ(answers::writtenIdentityKey(object(key))->publicKey, u"pk"_s);
    EXPECT_EQ(answers::writtenIdentityKey(object(R"({"identityKey": )" + key + "}"))->publicKey, u"pk"_s);
    EXPECT_TRUE(fails(answers::writtenIdentityKey(object(R"({"ok": true})"))));
}

TEST(NativeCollaborationAnswers, membersAndInvites)
{
    EXPECT_EQ(answers::members(object(R"({"members": []})"))->size(), 0);
    EXPECT_TRUE(fails(answers::members(object(R"({"ok": true})"))));
    // A missing list and a list with an unreadable member both give nullopt, which callers can
    // tell from the empty list that was really sent.
    EXPECT_EQ(answers::invitedMembers(object(R"({"ok": true})")), std::nullopt);
    EXPECT_EQ(answers::invitedMembers(object(R"({"members": [{}]})")), std::nullopt);
    EXPECT_EQ(answers::invitedMembers(object(R"({"members": []})")), QList<NativeSharedMember>());
}

TEST(NativeCollaborationAnswers, sharedLibraryFallsBackOnlyWhereAllowed)
{
    const NativeSharedLibraryListing off{{}, NativeCollaborationStatus{false}, {}};
    const std::string on = R"("collaboration": {"enabled": true})";

    EXPECT_EQ(answers::sharedLibrary(object("{}")), off);
    // With enabled false the other members are not judged: a number for shared still gives the
    // plain switched-off listing.
    EXPECT_EQ(answers::sharedLibrary(object(R"({"collaboration": {"enabled": false}, "shared": 3, "removed": [""]})")),
              off);
    // A missing collaboration member counted as switched off, but a null one is malformed. Once
    // enabled is true, shared is required too.
    EXPECT_TRUE(fails(answers::sharedLibrary(object(R"({"collaboration": null})"))));
    EXPECT_TRUE(fails(answers::sharedLibrary(object("{" + on + "}"))));
    // Bad entries are dropped one by one here: two rows go in and the one with an empty id is left
    // out, and removed keeps "a" and "b" but not "" or 3.
    const auto listed = answers::sharedLibrary(
        object("{" + on + R"(, "shared": [)" + row + R"(, {"id": ""}], "removed": ["a", "", 3, "b"]})"));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->rows.size(), 1);
    EXPECT_EQ(listed->removed, (QStringList{u"a"_s, u"b"_s}));
    EXPECT_TRUE(listed->status.enabled);
    // A removed member that is no array becomes an empty list without failing the answer.
    EXPECT_EQ(answers::sharedLibrary(object("{" + on + R"(, "shared": [], "removed": "a"})"))->removed, QStringList());
}

TEST(NativeCollaborationAnswers, noticesMarkedAndAccessRequests)
{
    const std::string notice = R"({"id": "n", "kind": "shared", "documentId": "d", "actorId": "u", "createdAt": "t"})";
    const std::string request =
        R"({"id": "r", "requesterId": "u", "name": "", "email": "", "image": null, "createdAt": "t"})";

    EXPECT_EQ(answers::notices(object(R"({"notices": []})"))->size(), 0);
    // The second notice has only an id, so it is skipped and one remains. Access requests below
    // are stricter: one {} refuses them all.
    EXPECT_EQ(answers::notices(object(R"({"notices": [)" + notice + R"(, {"id": "x"}]})"))->size(), 1);
    EXPECT_TRUE(fails(answers::notices(object("{}"))));
    EXPECT_EQ(answers::marked(object(R"({"marked": 0})")), 0);
    for (const std::string text :
         {R"({"marked": -1})", R"({"marked": 1.5})", R"({"marked": "1"})", R"({"marked": true})", "{}"})
        EXPECT_TRUE(fails(answers::marked(object(text)))) << text;
    EXPECT_EQ(answers::accessRequests(object(R"({"requests": [)" + request + "]}"))->size(), 1);
    EXPECT_TRUE(fails(answers::accessRequests(object(R"({"requests": [)" + request + ", {}]}"))));
    EXPECT_TRUE(fails(answers::accessRequests(object(R"({"requests": null})"))));
}
