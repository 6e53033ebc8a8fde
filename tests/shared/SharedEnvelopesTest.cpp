/*
 * Checks how the two small JSON plaintexts, a title record and a rotation note, are written and
 * read, and how the openers take a sealed envelope down to its contents. Envelopes are sealed with
 * one fixed key, author, document and generation, and the openers get the same values, so changing
 * a single argument or flag isolates a single refusal. Refusals are compared by reason and exact
 * message. Several bad inputs would fail more than one check, which lets the message reveal the
 * order of the checks.
 */
#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/shared/SharedEnvelopes.h"

#include <gtest/gtest.h>

using namespace SharedEnvelopes;
using Reason = E2EEError::Reason;

namespace {

const QString Author = QStringLiteral("user-1");
const QString Document = QStringLiteral("doc-1");
const QString MetaShape = QStringLiteral("A shared title is a title, a page count and a word count.");
const QString NoteShape = QStringLiteral("A rotation note is a generation and the user ids it is for.");

// Gives the same bytes on each call, so an envelope sealed with one copy opens with another. The
// result of make is dereferenced directly, so both lengths must be ones it accepts.
E2EEKey key()
{
    return *E2EEKey::make(QByteArray(16, 'i'), QByteArray(32, 'k'));
}

// The defaults are the form the openers accept: uncompressed, padded and at generation 3. A test
// that wants a flags refusal flips one default and leaves the rest alone, so the context still
// matches.
QByteArray sealed(E2EEEnvelopeKind kind, const QByteArray& plain, bool compress = false, bool pad = true,
                  qint64 generation = 3)
{
    const E2EEContext context{kind, Author, Document, generation, std::nullopt, std::nullopt};
    return *E2EEEnvelope::seal(plain, key(), context, compress, pad);
}

// Returning an AssertionResult lets a failure print the reason and message that actually came
// back. An accepted value counts as a failure and is handled first, because error() may only be
// read when there is no value.
template<typename T>
::testing::AssertionResult refused(const std::expected<T, E2EEError>& result, Reason reason, const QString& message)
{
    if (result)
        return ::testing::AssertionFailure() << "accepted";
    if (result.error().reason != reason || result.error().message != message)
        return ::testing::AssertionFailure()
            << E2EEError::rawValue(result.error().reason).toStdString() << ": " << result.error().message.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(SharedEnvelopes, Kinds)
{
    // The count makes adding or removing a shared kind a deliberate change here too. The kind meta
    // is distinct from sharedMeta and stays outside the set.
    EXPECT_EQ(kinds().size(), 5);
    EXPECT_TRUE(isSharedKind(E2EEEnvelopeKind::presence));
    EXPECT_FALSE(isSharedKind(E2EEEnvelopeKind::meta));
}

TEST(SharedEnvelopes, MetaPlaintext)
{
    // A default record is still written in full, with keys in the order title, pages, words and no
    // spaces, which comes to exactly 32 bytes.
    const auto empty = metaPlaintext({});
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, QByteArray(R"({"title":"","pages":0,"words":0})"));
    EXPECT_EQ(empty->size(), 32);

    // Counts run from 0 to MaxWhole inclusive: -1 and MaxWhole + 1 are refused, while MaxWhole
    // itself is accepted below.
    EXPECT_TRUE(refused(metaPlaintext({QString(), -1, 0}), Reason::malformed, MetaShape));
    EXPECT_TRUE(refused(metaPlaintext({QString(), MaxWhole + 1, 0}), Reason::malformed, MetaShape));
    EXPECT_TRUE(metaPlaintext({QString(), 0, MaxWhole}));
    // 70,000 ASCII letters take 70,000 bytes before the keys are added. Length has its own
    // message, so it can be told apart from a wrong shape.
    EXPECT_TRUE(refused(metaPlaintext({QString(70'000, u'a'), 0, 0}), Reason::malformed,
                        QStringLiteral("A shared title is longer than any title can be.")));

    // The quotes and the line break must be escaped on writing, so only a matching pair of writer
    // and reader gives back the same record.
    const SharedMeta awkward{QStringLiteral("Say \"hi\"\nnow"), 12, 3400};
    EXPECT_EQ(*readMeta(*metaPlaintext(awkward)), awkward);
}

TEST(SharedEnvelopes, ReadingMeta)
{
    // Whole numbers are judged by value and not by spelling: 12.0 is 12, and 1.2e1 is accepted as
    // 12 words. The unknown key is passed over.
    EXPECT_EQ(readMeta(R"({"title":"t","pages":12.0,"words":1.2e1,"extra":[1]})")->pages, 12);
    // Negative zero is not below zero, so it passes the range check and reads as 0.
    EXPECT_EQ(readMeta(R"({"title":"t","pages":-0,"words":1})")->pages, 0);
    // A fraction, a missing count, a title that is no string and a top-level array share one
    // message, because each is readable JSON of the wrong shape.
    EXPECT_TRUE(refused(readMeta(R"({"title":"t","pages":12.5,"words":1})"), Reason::malformed, MetaShape));
    EXPECT_TRUE(refused(readMeta(R"({"title":"t","pages":1})"), Reason::malformed, MetaShape));
    EXPECT_TRUE(refused(readMeta(R"({"title":1,"pages":1,"words":1})"), Reason::malformed, MetaShape));
    EXPECT_TRUE(refused(readMeta(R"([])"), Reason::malformed, MetaShape));
    // The JSON parser keeps an escaped lone surrogate, so this is refused by a check on the title
    // itself, with reason context where the shape errors give malformed.
    EXPECT_TRUE(refused(readMeta(R"({"title":"\ud800","pages":1,"words":1})"), Reason::context,
                        QStringLiteral("A shared title must be well-formed text.")));
    EXPECT_TRUE(refused(readMeta("{"), Reason::malformed, QStringLiteral("A shared title is not readable.")));
}

TEST(SharedEnvelopes, RotationNotes)
{
    // Writing sorts the ids and drops repeats, so b, a, b becomes a, b, and the same set of
    // members gives the same bytes whatever order it came in.
    const auto written = rotationNotePlaintext({2, {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}});
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, QByteArray(R"({"generation":2,"members":["a","b"]})"));
    EXPECT_EQ(*rotationNotePlaintext({5, {}}), QByteArray(R"({"generation":5,"members":[]})"));
    // An empty member list is valid in both directions, unlike an empty id inside the list.
    EXPECT_EQ(readRotationNote(R"({"generation":5,"members":[]})")->members, QStringList{});
    // A proper prefix sorts first; code units, not locale.
    EXPECT_EQ(readRotationNote(R"({"generation":3,"members":["ab","a","B"]})")->members,
              (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("ab")}));

    // A note needs a generation of at least 2 and ids that are not empty. The writer and the
    // reader both enforce the lower bound, so generation 1 can neither be produced nor taken in.
    EXPECT_TRUE(refused(rotationNotePlaintext({2, {QString()}}), Reason::malformed, NoteShape));
    EXPECT_TRUE(refused(rotationNotePlaintext({1, {}}), Reason::malformed, NoteShape));
    EXPECT_TRUE(refused(readRotationNote(R"({"generation":1,"members":[]})"), Reason::malformed, NoteShape));
    EXPECT_TRUE(refused(readRotationNote(R"({"generation":2.5,"members":[]})"), Reason::malformed, NoteShape));
    EXPECT_TRUE(refused(readRotationNote(R"({"generation":2,"members":[1]})"), Reason::malformed, NoteShape));
    // A lone surrogate in a member id is malformed here, whereas in a title it is a context error.
    EXPECT_TRUE(refused(readRotationNote(R"({"generation":2,"members":["\udc00"]})"), Reason::malformed, NoteShape));
    EXPECT_TRUE(
        refused(readRotationNote("nope"), Reason::malformed, QStringLiteral("A rotation note is not readable.")));
}

// Inputs are chosen to break a later rule as well, so the reported message proves which check ran
// first. For instance, PlaintextLimit + 1 spaces are not JSON either, yet the note is refused for
// its length, which shows that size is checked before parsing.
TEST(SharedEnvelopes, OpenersCheckInOrder)
{
    const QByteArray meta = *metaPlaintext({QStringLiteral("Night"), 3, 400});
    const QByteArray note = *rotationNotePlaintext({3, {QStringLiteral("u2")}});
    const QByteArray goodMeta = sealed(E2EEEnvelopeKind::sharedMeta, meta);
    const QByteArray goodNote = sealed(E2EEEnvelopeKind::sharedRotation, note);
    EXPECT_EQ(*openMeta(goodMeta, key(), Author, Document, 3), (SharedMeta{QStringLiteral("Night"), 3, 400}));
    EXPECT_EQ(openRotationNote(goodNote, key(), Author, Document, 3)->members, QStringList{QStringLiteral("u2")});

    // Step 1 before anything is read: generation 0 with an envelope that is not one.
    const QString generationText = QStringLiteral("A shared script's key generation is a whole number, one or more.");
    EXPECT_TRUE(refused(openMeta("junk", key(), Author, Document, 0), Reason::context, generationText));
    EXPECT_TRUE(refused(openRotationNote("junk", key(), Author, Document, 0), Reason::context, generationText));
    // Step 2 before the header: an oversized envelope of garbage.
    EXPECT_TRUE(refused(openMeta(QByteArray(EnvelopeLimit + 1, 'x'), key(), Author, Document, 3), Reason::malformed,
                        QStringLiteral("The envelope is larger than any shared script's envelope can be.")));
    // Step 4: another kind, named by its label.
    EXPECT_TRUE(refused(openMeta(goodNote, key(), Author, Document, 3), Reason::kind,
                        QStringLiteral("Expected a shared-meta envelope, but this one holds shared-rotation.")));
    // The same mismatch the other way round, showing that each opener insists on its own kind and
    // that the message names the expected kind first.
    EXPECT_TRUE(refused(openRotationNote(goodMeta, key(), Author, Document, 3), Reason::kind,
                        QStringLiteral("Expected a shared-rotation envelope, but this one holds shared-meta.")));
    // Step 5: compressed, or unpadded.
    const QString flagsText = QStringLiteral("A shared script's envelope is padded and not compressed.");
    // Kind, key and context are right in both envelopes, so the flag alone causes the refusal.
    EXPECT_TRUE(refused(openMeta(sealed(E2EEEnvelopeKind::sharedMeta, meta, true), key(), Author, Document, 3),
                        Reason::flags, flagsText));
    EXPECT_TRUE(refused(openMeta(sealed(E2EEEnvelopeKind::sharedMeta, meta, false, false), key(), Author, Document, 3),
                        Reason::flags, flagsText));
    // Step 6: bound to the generation and the author.
    EXPECT_FALSE(openMeta(goodMeta, key(), Author, Document, 4));
    // The envelope was sealed for user-1. Key, document and generation are right, so only the
    // changed author can make it fail.
    EXPECT_FALSE(openMeta(goodMeta, key(), QStringLiteral("someone"), Document, 3));
    // Step 8: sealed but not JSON.
    EXPECT_TRUE(refused(openMeta(sealed(E2EEEnvelopeKind::sharedMeta, "{"), key(), Author, Document, 3),
                        Reason::malformed, QStringLiteral("A shared title is not readable.")));
    // Step 7: a plaintext over 65,536 bytes.
    EXPECT_TRUE(refused(openRotationNote(sealed(E2EEEnvelopeKind::sharedRotation, QByteArray(PlaintextLimit + 1, ' ')),
                                         key(), Author, Document, 3),
                        Reason::malformed, QStringLiteral("A rotation note is longer than any note can be.")));
}

// Snapshots share the envelope size limit but not the 65,536-byte plaintext limit: ten bytes over
// it still open. Kind and author are checked as for the other openers.
TEST(SharedEnvelopes, SnapshotsOpenWithoutAPlaintextCapAndOnlyAsSnapshots)
{
    const QByteArray saved(PlaintextLimit + 10, 's');
    const QByteArray snapshot = sealed(E2EEEnvelopeKind::sharedSnapshot, saved);
    const QByteArray change = sealed(E2EEEnvelopeKind::sharedChange, "change");
    // The largest envelope passes the size check and fails only where its body is read.
    QByteArray largest = snapshot;
    // Padding the end with x leaves the header intact, so the size, kind and flags checks pass and
    // only authentication of the altered body fails.
    largest.resize(EnvelopeLimit, 'x');

    EXPECT_EQ(*openSnapshot(snapshot, key(), Author, Document, 3), saved);
    EXPECT_TRUE(refused(openSnapshot(change, key(), Author, Document, 3), Reason::kind,
                        QStringLiteral("Expected a shared-snapshot envelope, but this one holds shared-change.")));
    EXPECT_EQ(openSnapshot(largest, key(), Author, Document, 3).error().reason, Reason::authentication);
    // One byte more turns the authentication failure into a size refusal, which fixes
    // EnvelopeLimit as the largest accepted size.
    EXPECT_TRUE(refused(openSnapshot(QByteArray(largest + "x"), key(), Author, Document, 3), Reason::malformed,
                        QStringLiteral("The envelope is larger than any shared script's envelope can be.")));
    EXPECT_EQ(openSnapshot(snapshot, key(), QStringLiteral("someone"), Document, 3).error().reason,
              Reason::authentication);
}
