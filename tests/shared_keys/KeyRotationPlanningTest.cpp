/*
 * Checks the two pure steps that come before a key rotation: which listed members still await a
 * wrap, and which recorded members count as named. Both work on plain values, without a store or a
 * directory.
 */
#include "shared_keys/NativeKeyRotation.h"

#include "WrapWriters.h"

#include "service/NativePendingWraps.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An entry with a role as text and the id of the member who recorded it; an empty id means that
// nobody did.
NativeSharedMembership::Entry entry(const QString& role, const QString& by)
{
    return {NativeSharedMembership::RoleWord::fromText(role), by, std::nullopt};
}

TEST(KeyRotationPlanning, CandidatesAndNamedMembers)
{
    const WrapWriter ada = WrapWriter::make(u"ada"_s, u"ada@example.com"_s);
    const WrapWriter ben = WrapWriter::make(u"ben"_s, u"ben@example.com"_s);
    const WrapWriter dee = WrapWriter::make(u"dee"_s, u"dee@example.com"_s);
    const QList<NativeSharedMember> listed{ada.joined(), ben.joined(), dee.joined(false),
                                           NativeSharedMember{NativePendingInvite{u"eve@example.com"_s}}};

    // Just Ben is left: Ada is the one asking, Dee lists no key and Eve has not joined.
    const QList<NativePendingWrap> candidates = NativeKeyRotation::pending(listed, ada.userId);

    ASSERT_EQ(candidates.size(), 1);
    EXPECT_EQ(candidates[0],
              (NativePendingWrap{ben.userId, ben.listed().publicKey, ben.listed().keyId, 1,
                                 NativePendingWrapReason::invite, ben.email}));

    // Five members drop out: cy has no recorder, dee's role is capitalised, one id is not in
    // Unicode form C, one is empty, and fay's recorder has the decomposed id. Invites do not name
    // members.
    NativeSharedMembership record;
    record.members = {{u"ada"_s, entry(u"owner"_s, u"ada"_s)},      {u"ben"_s, entry(u"reader"_s, u"ada"_s)},
                      {u"cy"_s, entry(u"owner"_s, QString())},      {u"dee"_s, entry(u"Editor"_s, u"ada"_s)},
                      {u"e\u0301"_s, entry(u"editor"_s, u"ada"_s)}, {QString(), entry(u"editor"_s, u"ada"_s)},
                      {u"fay"_s, entry(u"editor"_s, u"e\u0301"_s)}};
    record.invites = {{u"gus@example.com"_s, entry(u"editor"_s, u"ada"_s)}};
    EXPECT_EQ(NativeKeyRotation::namedMembers(record), QStringList({u"ada"_s, u"ben"_s}));
    EXPECT_TRUE(NativeKeyRotation::namedMembers(std::nullopt).isEmpty());
}

} // namespace
