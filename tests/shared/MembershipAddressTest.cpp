/*
 * Checks how addresses are normalised, which role texts and entries count as well-formed, how
 * repeated addresses are found, and how a document's membership map is read into a record. The
 * plain tests call NativeSharedMembership on values built in memory. The fixture test writes raw
 * Automerge objects, reads them back through membership(), and carries each entry into a second
 * document with a Restore edit. Well-formedness ties the parts together: ill-formed entries are
 * still read and kept, but they name no member and their addresses are not counted.
 */
#include "SharedModelTestSupport.h"

#include "shared/membership/NativeMembershipRecord.h"
#include "shared/membership/NativeSharedMembership.h"
#include "shared/model/NativeSharedMembershipMap.h"

namespace {

using Entry = NativeSharedMembership::Entry;

TEST(MembershipAddressTest, NormalisedAddresses)
{
    // The limit covers the whole address, not the part before the at sign: "@example.com" is 12
    // units, so this is 242 letters and the full address is exactly 254. One more letter makes 255
    // and is refused.
    const QString local254 = QString(u'a').repeated(254 - QStringLiteral("@example.com").size());
    // Each pair is an input and its normal form, with a null string for input that is no address.
    // The full-width row shows that the at sign U+FF20 and the full stop U+FF0E are folded to
    // ASCII as the letters are, so the address still passes the shape rules. Characters outside
    // the trimmed set stay in the result and do not cause a refusal.
    const std::vector<std::pair<QString, QString>> cases{
        {u"  Ada@Example.COM\t"_qs, u"ada@example.com"_qs},
        {u"\u00a0\ufeff\u2028ada@example.com\u3000\u202f"_qs, u"ada@example.com"_qs},
        {u"\uff21\uff24\uff21\uff20\uff25\uff38\uff21\uff2d\uff30\uff2c\uff25\uff0e\uff23\uff2f\uff2d"_qs,
         u"ada@example.com"_qs},
        {u"ada@example.com\u0085"_qs, u"ada@example.com\u0085"_qs}, // not in the set: kept
        {u"\u180eada@example.com"_qs, u"\u180eada@example.com"_qs},
        {u"a.b@c.d.e"_qs, u"a.b@c.d.e"_qs},
        {u"ada@x..co"_qs, u"ada@x..co"_qs}, // full stops anywhere, one with a character on each side
        {u"ada@.co"_qs, QString()},
        {local254 + u"@example.com"_qs, local254 + u"@example.com"_qs},
        {local254 + u"a@example.com"_qs, QString()}, // 255 units
        {u"ada example.com"_qs, QString()},
        {u"ada@ex ample.com"_qs, QString()},
        {u"ada@b@example.com"_qs, QString()},
        {u"@example.com"_qs, QString()},
        {u"ada@example"_qs, QString()},
        {u"ada@example."_qs, QString()},
        {u"ada@.com"_qs, QString()},
        {u"ada@example.com\ufeffx"_qs, QString()},
        {QString(), QString()},
    };
    // QString equality treats null and empty alike, so a refused row passes with either.
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(NativeSharedMembership::normalizedEmail(input), expected) << input.toStdString();
    // Lower-casing is the full Unicode mapping of the root locale, not a language's.
    EXPECT_EQ(NativeSharedMembership::normalizedEmail(u"\u0130x@example.com"_qs), u"i\u0307x@example.com"_qs);
}

TEST(MembershipAddressTest, RolesAndWellFormedEntries)
{
    // Each recorded role text as its value, kept as it came; only the three make an entry well-formed.
    using Role = NativeMembershipRole;
    // Role texts are matched exactly, unlike addresses: a capital letter or a trailing space is
    // enough to give Other.
    const std::pair<QString, Role> roles[] = {
        {u"owner"_qs, Role::Owner}, {u"editor"_qs, Role::Editor}, {u"reader"_qs, Role::Reader},
        {u"Owner"_qs, Role::Other}, {u"owner "_qs, Role::Other},  {u"root"_qs, Role::Other},
        {u"admin"_qs, Role::Other}, {QString(), Role::Other},
    };
    for (const auto& [text, role] : roles) {
        const NativeSharedMembership::RoleWord word = NativeSharedMembership::RoleWord::fromText(text);
        EXPECT_EQ(word.value(), role) << text.toStdString();
        EXPECT_EQ(word.text(), text) << text.toStdString();
        // The recorder is valid and a missing email is allowed, so only the role decides the
        // result here.
        EXPECT_EQ((Entry{word, u"ada"_qs, std::nullopt}.isWellFormed()), role != Role::Other) << text.toStdString();
    }
    EXPECT_FALSE((Entry{NativeMembershipRole::Owner, QString(), std::nullopt}.isWellFormed()));
    EXPECT_FALSE((Entry{NativeMembershipRole::Owner, u"e\u0301"_qs, std::nullopt}.isWellFormed()));
}

TEST(MembershipAddressTest, RecordedTwice)
{
    NativeSharedMembership record;
    record.members.insert(u"ada"_qs, {NativeMembershipRole::Owner, u"ada"_qs, u"ada@example.com"_qs});
    // An invite's address is its key, which is why the entry's own email field stays empty.
    record.invites.insert(u"ada@example.com"_qs, {NativeMembershipRole::Editor, u"ada"_qs, std::nullopt});
    EXPECT_FALSE(record.emailRecordedTwice()) << "a member and an invite with one address";
    // Lower-cased, this address equals Ada's, so only the unknown role "admin" keeps the pair from
    // counting as a repeat.
    record.members.insert(u"bad"_qs,
                          {NativeSharedMembership::RoleWord::fromText(u"admin"_qs), u"ada"_qs, u"ADA@example.com"_qs});
    EXPECT_FALSE(record.emailRecordedTwice()) << "ill-formed entries never count";
    EXPECT_TRUE(record.memberHoldsEmail(u"ada@example.com"_qs));
    record.members.insert(u"ben"_qs, {NativeMembershipRole::Editor, u"ada"_qs, u"ADA@example.com"_qs});
    EXPECT_TRUE(record.emailRecordedTwice()) << "two members whose addresses differ in case";
    EXPECT_FALSE(record.memberHoldsEmail(u"not an address"_qs));
    // The stored address is compared as canonically equivalent text.
    NativeSharedMembership decomposed;
    // The record stores e followed by U+0301 and the lookup passes U+00E9, so a comparison of raw
    // units would miss the match.
    decomposed.members.insert(u"cy"_qs, {NativeMembershipRole::Editor, u"ada"_qs, u"re\u0301my@example.com"_qs});
    EXPECT_TRUE(decomposed.memberHoldsEmail(u"r\u00e9my@example.com"_qs));
}

TEST(MembershipAddressTest, SortedByCodePoints)
{
    // UTF-16 order puts U+FF5E after U+1F600's surrogates; code points put it before.
    QStringList keys{u"\U0001F600"_qs, u"\uff5e"_qs, u"b"_qs, u"a"_qs};
    // Sorts the list in place. The first surrogate of U+1F600 is 0xD83D, below 0xFF5E, while the
    // code point 0x1F600 is above it, so the two orders differ on this pair.
    NativeSharedMembership::sort(keys);
    EXPECT_EQ(keys, (QStringList{u"a"_qs, u"b"_qs, u"\uff5e"_qs, u"\U0001F600"_qs}));
}

class MembershipReaderTest : public SharedModelFixture {};

TEST_F(MembershipReaderTest, ReaderRules)
{
    AutomergeDocument doc = shared({});
    // With the ids of the two sub-maps the test can write raw entries directly, including shapes
    // that are not well-formed.
    auto invites = take(NativeSharedScriptModel::membershipMap(doc, u"invites"_qs));
    auto members = take(NativeSharedScriptModel::membershipMap(doc, u"members"_qs));
    // A key in decomposed form is skipped; a number stays as an ill-formed entry.
    auto nfd = take(doc.putObject(invites, u"re\u0301my@example.com"_qs, AutomergeObjectType::Map));
    // This entry has no "by", but ill-formed entries are kept by the reader, so the empty invites
    // below come from the key's form alone.
    ASSERT_TRUE(doc.put(nfd, u"role"_qs, u"editor"_qs).has_value());
    ASSERT_TRUE(doc.put(members, u"num"_qs, qint64(7)).has_value());
    // A role stored as a Text object reads as its characters. A "by" that is a number and an
    // "email" that is a boolean have the wrong type and read as an empty recorder and no address,
    // without failing the read.
    auto texts = take(doc.putObject(members, u"txt"_qs, AutomergeObjectType::Map));
    auto role = take(doc.putObject(texts, u"role"_qs, AutomergeObjectType::Text));
    ASSERT_TRUE(doc.splice(role, 0, 0, u"editor"_qs).has_value());
    ASSERT_TRUE(doc.put(texts, u"by"_qs, qint64(3)).has_value());
    ASSERT_TRUE(doc.put(texts, u"email"_qs, true).has_value());

    const auto read = take(NativeSharedScriptModel::membership(doc));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->invites.isEmpty());
    EXPECT_EQ(read->members.value(u"num"_qs),
              (Entry{NativeSharedMembership::RoleWord::fromText(QString()), QString(), std::nullopt}));
    EXPECT_EQ(read->members.value(u"txt"_qs), (Entry{NativeMembershipRole::Editor, QString(), std::nullopt}));
    // The entry is in the record, yet with no known role and no recorder it does not name a
    // member.
    EXPECT_FALSE(read->namesMember(u"num"_qs));

    // Every role text a member entry records reads as its value with the text kept; a restore writes a
    // known role back as it was recorded and refuses any other, as the record reads it.
    using Role = NativeMembershipRole;
    const std::pair<QString, Role> roles[] = {{u"owner"_qs, Role::Owner},
                                              {u"editor"_qs, Role::Editor},
                                              {u"reader"_qs, Role::Reader},
                                              {u"Editor"_qs, Role::Other},
                                              {u"guest"_qs, Role::Other}};
    for (const auto& [text, role] : roles) {
        AutomergeDocument recorded = shared({});
        auto map = take(NativeSharedScriptModel::membershipMap(recorded, u"members"_qs));
        auto entry = take(recorded.putObject(map, u"ada"_qs, AutomergeObjectType::Map));
        ASSERT_TRUE(recorded.put(entry, u"role"_qs, text).has_value());
        ASSERT_TRUE(recorded.put(entry, u"by"_qs, u"ada"_qs).has_value());
        const auto kept = take(NativeSharedScriptModel::membership(recorded));
        ASSERT_TRUE(kept);
        const Entry member = kept->members.value(u"ada"_qs);
        EXPECT_EQ(member.role.value(), role) << text.toStdString();
        EXPECT_EQ(member.role.text(), text) << text.toStdString();

        AutomergeDocument restored = shared({});
        NativeMembershipRestore back;
        back.userId = u"ada"_qs;
        back.member = member;
        // The edit succeeds even for a role it will not write, so the refusal shows only as a
        // missing entry in the next read.
        ASSERT_TRUE(succeeded(NativeMembershipRecord::apply({NativeMembershipEdit::Restore{back}}, restored)));
        const auto again = take(NativeSharedScriptModel::membership(restored));
        if (role == Role::Other) {
            EXPECT_FALSE(again && again->members.contains(u"ada"_qs)) << text.toStdString();
        } else {
            ASSERT_TRUE(again) << text.toStdString();
            // Comparing the whole entry also shows that the restore keeps the recorder "ada" and
            // adds no email.
            EXPECT_EQ(again->members.value(u"ada"_qs), member) << text.toStdString();
        }
    }

    // A list at "membership" is no record.
    ASSERT_TRUE(doc.putObject(AutomergeObjectId::root(), u"membership"_qs, AutomergeObjectType::List).has_value());
    EXPECT_FALSE(take(NativeSharedScriptModel::membership(doc)));
}

} // namespace
