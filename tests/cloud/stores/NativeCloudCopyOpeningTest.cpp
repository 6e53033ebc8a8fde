/*
 * Recovers an account key from a typed recovery key and then uses that key to open a sealed copy
 * or read its title. The fixture's accounts do real sealing with random keys, so expectations
 * compare values with one another instead of with fixed bytes. The refusals start from a
 * combination that opens and then alter the keys data, the key or the copy. Failures come back as
 * values of two kinds: the opener's own Failure, or an E2EEError handed up from the sealing layer.
 */
#include "cloud/stores/NativeCloudCopyOpening.h"
#include "cloud/stores/CloudCopyFixtures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Failure = NativeCloudCopyOpening::Failure;

namespace {

// Built on the first call and kept until the process ends, so the key, recovery key and recovery
// text stay one matching set. Calling make() each time would draw new random bytes, and a copy
// sealed through one call could not be opened with the key from the next.
const CloudCopyAccount& alice()
{
    static const CloudCopyAccount account = CloudCopyAccount::make(u"alice"_s);
    return account;
}

const CloudCopyAccount& bob()
{
    static const CloudCopyAccount account = CloudCopyAccount::make(u"bob"_s);
    return account;
}

// Returns nullopt when a key was obtained. The check is compared with Alice's in here, so an
// expected nullopt means that the right key came back, not merely some key.
std::optional<Failure> failureOf(const QString& typed, const std::optional<NativeCloudCopyKeys>& keys)
{
    auto key = NativeCloudCopyOpening::accountKey(typed, keys);
    if (key) {
        EXPECT_EQ(key->check(), alice().key.check());
        return std::nullopt;
    }
    return key.error();
}

TEST(CloudCopyOpening, AccountKeyFromTheRecoveryKey)
{
    NativeCloudCopyKeys keys = alice().keys();
    EXPECT_EQ(failureOf(alice().recoveryText, keys), std::nullopt);
    // Spaces around the key are sent as typed, and the parser reads past them.
    EXPECT_EQ(failureOf(u"  "_s + alice().recoveryText.toLower() + u" "_s, keys), std::nullopt);

    // Absent keys data is reported before the typed text is judged: even an empty entry gives
    // noRecoveryWrap here, not wrongRecoveryKey.
    EXPECT_EQ(failureOf(alice().recoveryText, std::nullopt), Failure::noRecoveryWrap);
    EXPECT_EQ(failureOf(u""_s, std::nullopt), Failure::noRecoveryWrap);
    EXPECT_EQ(failureOf(alice().recoveryText, NativeCloudCopyKeys{u"alice"_s, keys.amkCheck, {}, {}}),
              Failure::noRecoveryWrap);
    // The wrap is intact, but a check that isn't base64url leaves nothing to compare an opened key
    // with, so this counts as having no usable recovery data.
    EXPECT_EQ(failureOf(alice().recoveryText, NativeCloudCopyKeys{u"alice"_s, u"!!"_s, {}, keys.recoveryWrapped}),
              Failure::noRecoveryWrap);
    EXPECT_EQ(failureOf(u"not a key"_s, keys), Failure::wrongRecoveryKey);
    EXPECT_EQ(failureOf(bob().recoveryText, keys), Failure::wrongRecoveryKey); // another account's correct key
    // The list isn't empty this time. An undecodable wrap counts as one that didn't open, which
    // moves the answer to wrongRecoveryKey.
    EXPECT_EQ(failureOf(alice().recoveryText, NativeCloudCopyKeys{u"alice"_s, keys.amkCheck, {}, {u"%%"_s}}),
              Failure::wrongRecoveryKey);
    // The user id is the derivation's salt: the same data under another user id opens nothing.
    EXPECT_EQ(
        failureOf(alice().recoveryText, NativeCloudCopyKeys{u"mallory"_s, keys.amkCheck, {}, keys.recoveryWrapped}),
        Failure::wrongRecoveryKey);
}

TEST(CloudCopyOpening, DamagedEntriesAndForeignChecksArePassedOver)
{
    const NativeCloudCopyKeys keys = alice().keys();
    const QString good = keys.recoveryWrapped.first();
    QByteArray damaged = *E2EEBytes::data(good);
    // Flipping one bit keeps the length and the encoding valid, so this wrap fails when it is
    // opened and not when it is decoded.
    damaged[damaged.size() - 1] = char(damaged.back() ^ 1);
    // A wrap that opens with this recovery key but holds another account key: its check is not the account's.
    const CloudCopyAccount other{u"alice"_s, bob().key, alice().recoveryKey, alice().recoveryText};

    // With the good wrap last, a search that stopped at the first failure would miss it, and one
    // that took the first key to open would return Bob's.
    EXPECT_EQ(failureOf(alice().recoveryText,
                        NativeCloudCopyKeys{
                            u"alice"_s, keys.amkCheck, {}, {E2EEBytes::base64URL(damaged), other.wrap(), good}}),
              std::nullopt);
    EXPECT_EQ(failureOf(alice().recoveryText, NativeCloudCopyKeys{u"alice"_s, keys.amkCheck, {}, {other.wrap()}}),
              Failure::wrongRecoveryKey);
}

TEST(CloudCopyOpening, OpensTheScriptAndItsTitle)
{
    const NativeCloudCopy copy = alice().copy(u"doc-1"_s, u"Night / Day"_s);
    auto model = NativeCloudCopyOpening::open(copy, alice().key);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->id, u"doc-1"_s);
    EXPECT_EQ(model->meta.title, u"Night / Day"_s);
    // The model comes from the sealed content and this title from the sealed meta, so the two
    // title expectations cover separate ciphertexts.
    EXPECT_EQ(NativeCloudCopyOpening::title(copy, alice().key), u"Night / Day"_s);
}

TEST(CloudCopyOpening, WhatDoesNotOpen)
{
    const NativeCloudCopy copy = alice().copy(u"doc-1"_s, u"T"_s);

    // Another account's key: the document key's envelope refuses it.
    auto foreign = NativeCloudCopyOpening::open(copy, bob().key);
    ASSERT_FALSE(foreign);
    EXPECT_TRUE(std::holds_alternative<E2EEError>(foreign.error()));
    EXPECT_FALSE(NativeCloudCopyOpening::title(copy, bob().key));

    // A revision changed in the file: content and meta no longer authenticate.
    NativeCloudCopy moved = copy;
    // The fixture sealed at its default revision 3 and only the plain field becomes 4, so the
    // refusal shows that the revision is bound into the sealing.
    moved.revision = 4;
    auto tampered = NativeCloudCopyOpening::open(moved, alice().key);
    ASSERT_FALSE(tampered);
    EXPECT_EQ(std::get<E2EEError>(tampered.error()).reason, E2EEError::Reason::authentication);
    EXPECT_FALSE(NativeCloudCopyOpening::title(moved, alice().key));

    // Text that is not base64url.
    NativeCloudCopy garbled = copy;
    garbled.contentCt = u"*"_s;
    auto unreadable = NativeCloudCopyOpening::open(garbled, alice().key);
    ASSERT_FALSE(unreadable);
    // Bad encoding is reported as the opener's own Failure. If the error held an E2EEError
    // instead, std::get would throw and the test would fail.
    EXPECT_EQ(std::get<Failure>(unreadable.error()), Failure::unreadable);
    EXPECT_EQ(NativeCloudCopyOpening::description(unreadable.error()), u"This copy couldn't be opened."_s);

    // The script inside is another script.
    auto swapped = NativeCloudCopyOpening::open(alice().copy(u"doc-1"_s, u"T"_s, 3, {}, {}, u"doc-2"_s), alice().key);
    // This copy decrypts, because it was sealed for doc-1 with Alice's key. The refusal comes from
    // comparing ids afterwards: the model inside says doc-2.
    ASSERT_FALSE(swapped);
    EXPECT_EQ(std::get<Failure>(swapped.error()), Failure::unreadable);
}

// A nullopt title means the meta is refused as a whole, which differs from an empty title, a valid
// result.
struct MetaCase {
    const char* name;
    const char* meta;
    std::optional<QString> title;
};

class CopyTitle : public testing::TestWithParam<MetaCase> {};

// The given meta is properly sealed, so decryption succeeds and the outcome rests on parsing.
// Counts must be whole numbers: 2.5 pages loses the title even though the title itself is present.
TEST_P(CopyTitle, NeedsTitlePagesAndWords)
{
    const NativeCloudCopy copy = alice().copy(u"doc-1"_s, u"T"_s, 3, {}, QByteArray(GetParam().meta));
    EXPECT_EQ(NativeCloudCopyOpening::title(copy, alice().key), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyTitle,
    testing::Values(MetaCase{"complete", R"({"pages":2,"title":"Draft","words":10})", u"Draft"_s},
                    MetaCase{"empty_title", R"({"pages":2,"title":"","words":10})", u""_s},
                    MetaCase{"no_lineage_needed", R"({"lineage":[],"pages":1,"title":"A","words":0})", u"A"_s},
                    MetaCase{"no_title", R"({"pages":2,"words":10})", std::nullopt},
                    MetaCase{"no_pages", R"({"title":"A","words":10})", std::nullopt},
                    MetaCase{"no_words", R"({"pages":2,"title":"A"})", std::nullopt},
                    MetaCase{"fractional_count", R"({"pages":2.5,"title":"A","words":10})", std::nullopt},
                    MetaCase{"not_an_object", R"(["A"])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CloudCopyOpening, FailureTexts)
{
    EXPECT_EQ(NativeCloudCopyOpening::description(Failure::wrongRecoveryKey),
              u"That recovery key doesn't open this copy. Check it and try again."_s);
    EXPECT_EQ(NativeCloudCopyOpening::description(Failure::noRecoveryWrap),
              u"This computer has no recovery key on file for this account, so the copy needs the account key. "
              u"Sign in and unlock to open it."_s);
    EXPECT_EQ(NativeCloudCopyOpening::description(Failure::unreadable), u"This copy couldn't be opened."_s);
}

} // namespace
