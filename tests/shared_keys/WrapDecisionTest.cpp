/*
 * Tests which waiting members a writer may seal a script's key to. A pending wrap is expected to
 * end as sealable, as held with a reason, or in the count of failures. The tests build pending
 * entries and a membership record, then pass them through decide(), which acts as Ada. Decisions
 * within one test share a directory and a store, so what one leaves there can change the next.
 */
#include "shared_keys/NativeKeyDirectory.h"
#include "shared_keys/NativeWrapFulfiller.h"

#include "WrapWriters.h"

#include "shared/store/NativeSharedMemoryStore.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

template<typename T> T waitForDecision(QCoro::Task<T>&& task)
{
    return waitForTask(std::move(task));
}

// An address given here replaces the writer's own, which lets a test present one user under
// another's invitation. An empty one keeps the writer's.
NativePendingWrap waiting(const WrapWriter& writer, const QString& email = {})
{
    const NativeListedKey key = writer.listed();
    return {writer.userId,
            key.publicKey,
            key.keyId,
            key.version,
            NativePendingWrapReason::invite,
            email.isEmpty() ? writer.email : email};
}

// Ada decides for one script's waiting members.
class WrapDecisionTest : public ::testing::Test {
protected:
    NativeWrapDecision decide(QList<NativePendingWrap> pending, std::optional<NativeSharedMembership> membership)
    {
        return waitForDecision(NativeWrapFulfiller::decideWraps(std::move(pending), std::move(membership), docId,
                                                                ada.userId, ada.identity, directory, store));
    }

    // Ada is put in as owner every time, so an empty list still gives a record with one member.
    // The others are editors recorded by Ada and carry no address, so they can be matched by user
    // id alone.
    NativeSharedMembership recordNaming(const QStringList& members)
    {
        NativeSharedMembership record;
        record.members.insert(ada.userId, {NativeMembershipRole::Owner, ada.userId, ada.email});
        for (const QString& member : members)
            record.members.insert(member, {NativeMembershipRole::Editor, ada.userId, std::nullopt});
        return record;
    }

    NativeHeldWrap held(const QString& userId, NativeWrapHold hold) const { return {docId, userId, hold}; }

    const QString docId = u"doc-9"_s;
    WrapWriter ada = WrapWriter::make(u"ada"_s, u"ada@example.com"_s);
    WrapWriter ben = WrapWriter::make(u"ben"_s, u"ben@example.com"_s);
    WrapWriter cy = WrapWriter::make(u"cy"_s, u"cy@example.com"_s);
    std::shared_ptr<NativeSharedMemoryStore> store = std::make_shared<NativeSharedMemoryStore>();
    // Built from the store, so it must stay declared after it.
    std::shared_ptr<NativeKeyDirectory> directory = std::make_shared<NativeKeyDirectory>(store);
};

TEST_F(WrapDecisionTest, MembersSeenFirstAreTrustedAndSealedTo)
{
    const NativeWrapDecision decision = decide({waiting(ben), waiting(ada)}, recordNaming({ben.userId}));

    ASSERT_EQ(decision.sealable.size(), 2);
    EXPECT_EQ(decision.sealable[0].recipient, ben.identity->publicKey());
    EXPECT_EQ(decision.sealable[1].recipient, ada.identity->publicKey()) << "the writer's own entry";
    EXPECT_TRUE(decision.held.isEmpty());
    EXPECT_EQ(decision.failed, 0);
    // Nothing in this test called see() beforehand, so the trusted standing comes from the
    // decision itself having recorded the key.
    EXPECT_EQ(waitForDecision(directory->lookup(ben.userId, ben.listed())), NativeKeyStanding::trusted)
        << "the sighting is kept";
    EXPECT_EQ(waitForDecision(directory->lookup(ada.userId, ada.listed())), NativeKeyStanding::firstSeen)
        << "the writer's own key never reaches the directory";
}

TEST_F(WrapDecisionTest, KeysTheDirectoryDoesNotTrustAreHeldOrFailed)
{
    const WrapWriter benLater = WrapWriter::make(ben.userId, ben.email, 2);
    // The order of the two sightings matters: version 2 comes after version 1, so the version 1
    // key that Ben's entry still carries below is held as olderKey.
    ASSERT_TRUE(waitForDecision(directory->see(ben.userId, ben.listed(), NativeKeySource::list, docId)));
    ASSERT_TRUE(waitForDecision(directory->see(ben.userId, benLater.listed(), NativeKeySource::list, docId)));
    NativePendingWrap malformed = waiting(cy);
    malformed.publicKey = u"not a key"_s;
    // Ada's user id with a newly made identity, so the entry names the writer but its key isn't
    // the one in ada.identity.
    NativePendingWrap ownOtherKey = waiting(WrapWriter::make(ada.userId, ada.email));

    const NativeWrapDecision decision =
        decide({waiting(ben), malformed, ownOtherKey}, recordNaming({ben.userId, cy.userId}));

    EXPECT_TRUE(decision.sealable.isEmpty());
    // Lists compare in order, so the holds must come out in the order of the pending entries.
    EXPECT_EQ(decision.held,
              (QList<NativeHeldWrap>{held(ben.userId, NativeWrapHold::olderKey),
                                     held(cy.userId, NativeWrapHold::invalidKey)}));
    EXPECT_EQ(decision.failed, 1) << "the writer's own entry under another key";
}

TEST_F(WrapDecisionTest, TheRecordDecidesWhoMayBeWrappedTo)
{
    // Both result lists hold user ids in pending order. A user id that was refused twice is listed
    // twice.
    struct Case {
        const char* name;
        QList<NativePendingWrap> pending;
        std::optional<NativeSharedMembership> record;
        QStringList sealed;
        QStringList unauthorized;
    };
    NativeSharedMembership invited = recordNaming({});
    invited.invites.insert(u"ben@example.com"_s, {NativeMembershipRole::Editor, ada.userId, std::nullopt});
    // The same address and role as above, but recorded by zed, who isn't a member, so the
    // invitation gives Ben nothing.
    NativeSharedMembership inviteByStranger = recordNaming({});
    inviteByStranger.invites.insert(u"ben@example.com"_s, {NativeMembershipRole::Editor, u"zed"_s, std::nullopt});
    // Keeps Ben's invitation and adds Cy as a member with the same address. The address then
    // belongs to Cy, and the open invitation no longer lets Ben in.
    NativeSharedMembership addressTaken = invited;
    addressTaken.members.insert(cy.userId, {NativeMembershipRole::Editor, ada.userId, u"ben@example.com"_s});
    // The letter e followed by a combining accent, where form C has the single character U+00E9.
    // The record and the waiting writer use the very same string, so the refusal comes from its
    // form and not from a mismatch.
    NativeSharedMembership nfd = recordNaming({u"e\u0301"_s});
    const WrapWriter decomposed = WrapWriter::make(u"e\u0301"_s, u"e@example.com"_s);
    const std::vector<Case> cases{
        {"a named member", {waiting(ben)}, recordNaming({ben.userId}), {ben.userId}, {}},
        {"no record", {waiting(ben)}, std::nullopt, {}, {ben.userId}},
        {"not in the record", {waiting(ben)}, recordNaming({}), {}, {ben.userId}},
        {"one user id twice", {waiting(ben), waiting(ben)}, recordNaming({ben.userId}), {}, {ben.userId, ben.userId}},
        {"an invitation a member recorded", {waiting(ben, u"  BEN@example.com "_s)}, invited, {ben.userId}, {}},
        {"an invitation recorded by a non-member", {waiting(ben)}, inviteByStranger, {}, {ben.userId}},
        {"one address twice", {waiting(ben), waiting(cy, u"Ben@Example.com"_s)}, invited, {}, {ben.userId, cy.userId}},
        {"an address a member holds", {waiting(ben)}, addressTaken, {}, {ben.userId}},
        {"a user id not in form C", {waiting(decomposed)}, nfd, {}, {decomposed.userId}},
    };
    // The fixture is built once for the whole table, so keys seen and invitations claimed in one
    // case are still there in the next. A new case with the same people has to allow for that.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);

        const NativeWrapDecision decision = decide(c.pending, c.record);

        QStringList sealed;
        for (const auto& s : decision.sealable)
            sealed.append(s.wrap.userId);
        QStringList unauthorized;
        for (const NativeHeldWrap& h : decision.held) {
            EXPECT_EQ(h.hold, NativeWrapHold::unauthorized);
            unauthorized.append(h.userId);
        }
        EXPECT_EQ(sealed, c.sealed);
        EXPECT_EQ(unauthorized, c.unauthorized);
        // Being refused by the record counts as a hold, not as a failure.
        EXPECT_EQ(decision.failed, 0);
    }
}

TEST_F(WrapDecisionTest, AnInvitationOnceClaimedServesOnlyItsFirstClaimant)
{
    NativeSharedMembership invited = recordNaming({});
    invited.invites.insert(u"ben@example.com"_s, {NativeMembershipRole::Editor, ada.userId, std::nullopt});

    // Cy comes first under Ben's address and is served. Ben then brings the same address against
    // an unchanged record and is refused, so the claim is remembered outside the record.
    const NativeWrapDecision first = decide({waiting(cy, ben.email)}, invited);
    const NativeWrapDecision second = decide({waiting(ben)}, invited);

    EXPECT_EQ(first.sealable.size(), 1);
    EXPECT_TRUE(second.sealable.isEmpty());
    EXPECT_EQ(second.held, QList<NativeHeldWrap>{held(ben.userId, NativeWrapHold::unauthorized)});
}

} // namespace
