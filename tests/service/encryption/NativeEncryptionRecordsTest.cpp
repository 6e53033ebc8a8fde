/*
 * Checks how JSON bodies are read into accounts, pairings and wrapped keys, and how enrollment
 * uploads are written as JSON. Reading goes through small helpers that decode a literal body and
 * unwrap the value inside, so a refused body shows up as an empty optional and can be compared
 * like any other result. Writing goes through a helper that produces canonical JSON, which lets
 * the uploads be compared as exact text. The tests share no state, and each body stands alone.
 */
#include "service/encryption/NativeEncryptionAPI.h"
#include "service/encryption/NativeEncryptionResponses.h"
#include "service/encryption/NativeEncryptionUploads.h"

#include "platform/JsonWriter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace NativeEncryptionResponses;
using State = NativeEncryptionAccount::State;
using Kind = NativeEncryptionAccount::Method::Kind;

namespace {

// The transform runs only on a decoded response, so a refused body comes out as nullopt instead of
// a half-filled account.
std::optional<NativeEncryptionAccount> account(const char* body)
{
    return AccountResponse::decoded(QByteArray(body)).transform([](AccountResponse r) { return r.account; });
}

std::optional<NativePairing> pairing(const char* body)
{
    return PairingResponse::decoded(QByteArray(body)).transform([](PairingResponse r) { return r.pairing; });
}

// The canonical format gives the members a fixed order, alphabetical in the texts expected below,
// whatever order the upload lists them in.
QByteArray written(const JSONObject& object)
{
    return JsonWriter::write(object, JsonFormat::canonical()).value();
}

} // namespace

TEST(NativeEncryptionAccount, ReadsBareOrWrappedAndFillsDefaults)
{
    // The default account: no key id, no check value and an empty method list. Missing members,
    // null members and unknown extra members must all lead to this same value.
    const NativeEncryptionAccount none{State::none, std::nullopt, std::nullopt, {}};
    EXPECT_EQ(account(R"({"state":"none"})"), none);
    EXPECT_EQ(account(R"({"account":{"state":"none"}})"), none);
    EXPECT_EQ(account(R"({"state":"none","methods":null,"amkId":null,"other":[1,2]})"), none);
    // A null "account" member: the body itself is the account.
    EXPECT_EQ(account(R"({"account":null,"state":"none"})"), none);

    const auto full = account(R"({"account":{"state":"encrypted","amkId":"aWQ","amkCheck":"Y2s","methods":[
        {"id":"m1","kind":"recovery-key","createdAt":"2026-01-02T03:04:05Z"},
        {"id":"m2","kind":"passkey","label":"Passkey","credentialId":"Y3I","prfSalt":"c2E"}]}})");
    // ASSERT ends the test here on a refused body; the lines below dereference the optional.
    ASSERT_TRUE(full);
    EXPECT_EQ(full->state, State::encrypted);
    EXPECT_EQ(full->amkId, u"aWQ"_s);
    EXPECT_EQ(full->amkCheck, u"Y2s"_s);
    // The size has to hold before the methods are indexed.
    ASSERT_EQ(full->methods.size(), 2);
    EXPECT_EQ(full->methods[0].kind(), Kind::recoveryKey);
    EXPECT_EQ(full->methods[0].createdAt, u"2026-01-02T03:04:05Z"_s);
    EXPECT_EQ(full->methods[1].kind(), Kind::passkey);
    EXPECT_EQ(full->methods[1].credentialId, u"Y3I"_s);
    EXPECT_EQ(full->methods[1].prfSalt, u"c2E"_s);
    EXPECT_EQ(account(R"({"state":"migrating"})")->state, State::migrating);
}

// An unknown method kind does not refuse the account. The method stays in the list, its kind reads
// as nullopt and kindName keeps the text received. Case counts, so Passkey and RECOVERY-KEY are as
// unknown as hardware-token.
TEST(NativeEncryptionAccount, MethodKindsMatchExactly)
{
    const auto read = account(R"({"state":"encrypted","methods":[{"id":"a","kind":"icloud"},
        {"id":"b","kind":"hardware-token"},{"id":"c","kind":"Passkey"},{"id":"d","kind":"RECOVERY-KEY"}]})");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->methods.size(), 4);
    EXPECT_EQ(read->methods[0].kind(), Kind::iCloudKeychain);
    for (int i : {1, 2, 3})
        EXPECT_EQ(read->methods[i].kind(), std::nullopt) << i;
    EXPECT_EQ(read->methods[1].kindName, u"hardware-token"_s);
}

// Reading is all or nothing: one method without an id or a kind, or with a member of the wrong
// type, refuses the whole account. An unknown state refuses it too, unlike an unknown method kind.
// When a wrapped account is present but bad, a good state beside it does not stand in for it.
TEST(NativeEncryptionAccount, RefusesUnreadableAccounts)
{
    for (const char* body : {
             R"({"state":"NONE"})",
             R"({"state":"paused"})",
             R"({})",
             R"({"state":null})",
             R"({"state":1})",
             R"({"state":"none","amkId":7})",
             R"({"state":"none","amkCheck":true})",
             R"({"state":"none","methods":{}})",
             R"({"state":"none","methods":["m1"]})",
             R"({"state":"none","methods":[{"id":"m1"}]})",
             R"({"state":"none","methods":[{"kind":"passkey"}]})",
             R"({"state":"none","methods":[{"id":"m1","kind":"passkey","label":3}]})",
             R"({"state":"none","methods":[{"id":"m1","kind":"passkey","prfSalt":[]}]})",
             R"({"account":{"state":"bogus"},"state":"none"})",
             R"({"account":"none"})",
             R"([{"state":"none"}])",
             R"("none")",
             R"({"state":"none")",
             "",
         }) {
        EXPECT_EQ(account(body), std::nullopt) << body;
    }
}

TEST(NativePairing, RequesterKeyFallsBackToPublicKey)
{
    struct Case {
        const char* body;
        std::optional<QString> requester;
    };
    // The requester's own key wins when both are given, and a null one counts as missing. With
    // neither key the pairing still reads, only without a requester key.
    const Case cases[] = {
        {R"({"id":"p","publicKey":"cHVi"})", u"cHVi"_s},
        {R"({"id":"p","publicKey":"cHVi","requesterPublicKey":"cmVx"})", u"cmVx"_s},
        {R"({"id":"p","publicKey":"cHVi","requesterPublicKey":null})", u"cHVi"_s},
        {R"({"pairing":{"id":"p","requesterPublicKey":"cmVx"}})", u"cmVx"_s},
        {R"({"id":"p"})", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto read = pairing(c.body);
        ASSERT_TRUE(read) << c.body;
        EXPECT_EQ(read->requesterPublicKey, c.requester) << c.body;
    }

    const auto full = pairing(R"({"pairing":{"id":"p1","commitment":"Yw","approverPublicKey":"YQ","nonce":"bg",
        "wrappedAmk":"dw","status":"keyed","expiresAt":"2026-12-18T00:10:00.000Z"}})");
    ASSERT_TRUE(full);
    // The fourth value is nullopt because this body has neither requesterPublicKey nor publicKey
    // to fall back on.
    EXPECT_EQ(*full,
              (NativePairing{u"p1"_s, u"Yw"_s, u"YQ"_s, std::nullopt, u"bg"_s, u"dw"_s, NativePairingStatus::Keyed,
                             u"2026-12-18T00:10:00.000Z"_s}));
}

// Every status the service names, and texts it may add later, read as their values with the text kept.
TEST(NativePairing, EveryStatusReadsAsItsValueAndKeepsItsText)
{
    // The match is exact, so Declined with a capital reads as Other just as the unlisted cancelled
    // does.
    const std::pair<const char*, NativePairingStatus> cases[] = {
        {"pending", NativePairingStatus::Pending}, {"answered", NativePairingStatus::Answered},
        {"keyed", NativePairingStatus::Keyed},     {"declined", NativePairingStatus::Declined},
        {"expired", NativePairingStatus::Expired}, {"completed", NativePairingStatus::Completed},
        {"cancelled", NativePairingStatus::Other}, {"Declined", NativePairingStatus::Other},
    };
    for (const auto& [text, status] : cases) {
        // The text is spliced between two raw strings; for pending the body is
        // {"id":"p","status":"pending"}.
        const QByteArray body = R"({"id":"p","status":")" + QByteArray(text) + R"("})";

        const auto read = pairing(body.constData());

        // The status is optional inside an optional pairing, so both are checked before the lines
        // below reach through them.
        ASSERT_TRUE(read && read->status) << text;
        EXPECT_EQ(read->status->value(), status) << text;
        EXPECT_EQ(read->status->text(), QString::fromLatin1(text)) << text;
    }
}

// The id is required, wrapped or bare. The fallback to publicKey covers only a missing or null
// requester key: one of the wrong type refuses the pairing even though publicKey is good.
TEST(NativePairing, RefusesUnreadablePairings)
{
    for (const char* body :
         {R"({})", R"({"id":5})", R"({"id":"p","status":1})", R"({"id":"p","publicKey":2})",
          R"({"id":"p","requesterPublicKey":{},"publicKey":"x"})", R"({"pairing":{"status":"x"}})", R"([])", "null"}) {
        EXPECT_EQ(pairing(body), std::nullopt) << body;
    }
}

// An empty list reads as zero pairings, while a body without a list is refused, so the two stay
// apart. One entry without an id refuses the whole list. The last row is a JSON string whose text
// merely looks like an array.
TEST(NativePairing, PendingListIsAnObjectOrABareArray)
{
    struct Case {
        const char* body;
        std::optional<qsizetype> count;
    };
    const Case cases[] = {
        {R"({"pairings":[]})", 0},
        {R"([])", 0},
        {R"([{"id":"a"},{"id":"b","status":"pending"}])", 2},
        {R"({"pairings":[{"id":"a"}],"more":true})", 1},
        {R"({})", std::nullopt},
        {R"({"pairings":null})", std::nullopt},
        {R"({"pairings":{}})", std::nullopt},
        {R"([{"id":"a"},{"status":"x"}])", std::nullopt},
        {R"([1])", std::nullopt},
        {R"("[]")", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto read = PendingPairingsResponse::decoded(QByteArray(c.body));
        // Mapping the response to its size lets one comparison cover both outcomes: a count when
        // it was read, nullopt when it was refused.
        EXPECT_EQ(read.transform([](const PendingPairingsResponse& r) { return r.pairings.size(); }), c.count)
            << c.body;
    }
    // The entries keep the order of the body, so index 1 is b.
    EXPECT_EQ(PendingPairingsResponse::decoded(QByteArray(R"([{"id":"a"},{"id":"b"}])"))->pairings[1].id, u"b"_s);
}

// Only the wrapped text is kept and the extra id is ignored. Missing, null or non-string text
// refuses the body.
TEST(NativeWrappedAccountKey, RequiresItsText)
{
    EXPECT_EQ(NativeWrappedAccountKey::decoded(QByteArray(R"({"wrapped":"d3I","id":"m"})")),
              NativeWrappedAccountKey{u"d3I"_s});
    for (const char* body : {R"({})", R"({"wrapped":null})", R"({"wrapped":1})", R"(["d3I"])"})
        EXPECT_EQ(NativeWrappedAccountKey::decoded(QByteArray(body)), std::nullopt) << body;
}

// An absent value leaves its member out altogether instead of writing null.
TEST(NativeEncryptionUploads, LeaveOutAbsentMembers)
{
    EXPECT_EQ(written(NativeEncryptionMethodUpload{u"icloud"_s, {}, {}, {}}.json()), R"({"kind":"icloud"})");
    EXPECT_EQ(written(NativeEncryptionMethodUpload{u"recovery-key"_s, u"dw"_s, {}, {}}.json()),
              R"({"kind":"recovery-key","wrapped":"dw"})");
    EXPECT_EQ(written(NativeEncryptionMethodUpload{u"passkey"_s, u"dw"_s, u"Y3I"_s, u"c2E"_s}.json()),
              R"({"credentialId":"Y3I","kind":"passkey","prfSalt":"c2E","wrapped":"dw"})");
    // The method is nested as an object of its own and leaves out its absent members in the same
    // way.
    EXPECT_EQ(written(NativeEncryptionEnrollment{u"aWQ"_s, u"Y2s"_s, {u"icloud"_s, {}, {}, {}}}.json()),
              R"({"amkCheck":"Y2s","amkId":"aWQ","method":{"kind":"icloud"}})");
}
