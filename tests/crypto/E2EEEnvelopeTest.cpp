// Sealing, opening and reading envelopes: every change to an envelope or its context is refused with the
// reason callers act on.
#include "E2EETestPrinters.h"

#include "crypto/E2EEAESGCM.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EEPadding.h"
#include "crypto/E2EERandom.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Kind = E2EEEnvelopeKind;
using Reason = E2EEError::Reason;

// Random id and key, so two calls give keys that differ in both; tests that need a shared id build
// the second key themselves.
E2EEKey newKey()
{
    return *E2EEKey::make(E2EERandom::bytes(16), E2EERandom::bytes(32));
}

// Content is padded by default to at least 4096 bytes, so tests that seal with this context get
// large envelopes unless they turn padding off.
const E2EEContext contentContext{Kind::content, u"user-1"_s, u"doc-1"_s, 3, {}, {}};

// An envelope built by hand around any body, for bodies that sealing never makes.
QByteArray handSealed(const E2EEKey& key, const E2EEContext& context, quint8 flags, const QByteArray& body)
{
    // The header is 32 bytes: version, suite, kind and flags at 0 to 3, the key id at 4 to 19 and
    // the nonce at 20 to 31. The flags are written as given and the body is neither compressed nor
    // padded to match them, which is what lets a test pair a flag with a body that breaks its
    // rule. The context must be valid, since its binding is dereferenced unchecked.
    QByteArray header;
    header.append(char(1));
    header.append(char(1));
    header.append(char(E2EEEnvelopeKinds::wireByte(context.kind)));
    header.append(char(flags));
    header.append(key.id());
    const QByteArray nonce = E2EERandom::bytes(12);
    header.append(nonce);
    // The authenticated data is the whole header followed by the binding in UTF-8. The bytes and
    // their order must match what opening rebuilds, or each hand-made envelope would fail
    // authentication before its body is looked at.
    return header + E2EEAESGCM::seal(key.key(), nonce, body, QByteArray(header + context.binding()->toUtf8()));
}

QByteArray rawDeflate(const QByteArray& data)
{
    z_stream stream{};
    // Negative window bits make zlib write a raw deflate stream, without its own header and
    // checksum.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_RLE); // quick over long runs
    // The bound is asked for after the initialisation because it depends on those settings. With
    // that much room a single call with Z_FINISH completes the stream, so no loop is needed.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    // zlib's input pointer is not const by default, but deflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // What is left in avail_out was never written, so it is cut off; for example, 100 bytes of
    // room with 30 left over gives a 70-byte stream.
    out.truncate(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

// A failed assertion here returns from this helper only, so the calling test carries on with its
// next case.
void expectFailure(const std::expected<QByteArray, E2EEError>& result, Reason reason, const QString& message)
{
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), (E2EEError{reason, message}));
}

TEST(E2EEEnvelopeTest, EveryKindRoundTripsWithEveryFlag)
{
    const E2EEKey key = newKey();
    const QByteArray payload = "INT. KITCHEN - NIGHT\n\nShe opens the letter. She opens the letter.";

    // Each kind is sealed six ways, compression off and on times three padding choices, and needs
    // a context that its own rules accept. Analysis notes take a run id and no revision; a member
    // key box takes a sender besides its revision.
    for (const Kind kind : E2EEEnvelopeKinds::all) {
        E2EEContext context{kind, u"user-1"_s, u"object-1"_s, 2, {}, {}};
        if (kind == Kind::analysisFindings) {
            context.revision.reset();
            context.runId = u"run-1"_s;
        }
        if (kind == Kind::memberKey)
            context.senderUserId = u"user-2"_s;
        for (const bool compress : {false, true}) {
            // The unset value is a case of its own: it leaves the choice to the kind's default,
            // while false and true override it.
            for (const std::optional<bool> pad : {std::optional<bool>(), std::optional(false), std::optional(true)}) {
                const auto sealed = E2EEEnvelope::seal(payload, key, context, compress, pad);
                ASSERT_TRUE(sealed);

                const auto header = E2EEEnvelope::header(*sealed);
                const auto opened = E2EEEnvelope::open(*sealed, key, context);

                ASSERT_TRUE(header);
                const bool padded = pad.value_or(E2EEEnvelopeKinds::paddedByDefault(kind));
                EXPECT_EQ(header->kind, kind);
                // Compression is bit 1 and padding bit 2, so both together give flags 3.
                EXPECT_EQ(header->flags, (compress ? 1 : 0) | (padded ? 2 : 0));
                EXPECT_EQ(header->keyId, key.id());
                EXPECT_EQ(header->nonce, sealed->sliced(20, 12));
                if (padded) {
                    // 48 is the 32-byte header plus the 16-byte tag, so the difference is the
                    // stored body. The minimum of 1 serves kinds whose floor is 0, since padding
                    // adds at least one byte.
                    EXPECT_GE(sealed->size() - 48, qMax<qsizetype>(E2EEEnvelopeKinds::paddingFloor(kind), 1));
                }
                EXPECT_EQ(opened, payload) << E2EEEnvelopeKinds::label(kind).toStdString();
            }
        }
    }
}

TEST(E2EEEnvelopeTest, KindsHaveTheirWireBytesAndLabels)
{
    EXPECT_EQ(E2EEEnvelopeKinds::all.size(), 17u);
    // The list has to stay in wire order: entry 0 has byte 1 and entry 16 has byte 17. Reordering
    // it would make stored envelopes read as another kind.
    for (quint8 byte = 1; byte <= 17; ++byte) {
        EXPECT_EQ(E2EEEnvelopeKinds::wireByte(E2EEEnvelopeKinds::all[byte - 1]), byte);
        EXPECT_EQ(E2EEEnvelopeKinds::fromWireByte(byte), E2EEEnvelopeKinds::all[byte - 1]);
    }
    // Zero, the first value past the end and the largest byte are all unknown, so a lookup must
    // check its range before indexing.
    EXPECT_FALSE(E2EEEnvelopeKinds::fromWireByte(0));
    EXPECT_FALSE(E2EEEnvelopeKinds::fromWireByte(18));
    EXPECT_FALSE(E2EEEnvelopeKinds::fromWireByte(255));
    EXPECT_EQ(E2EEEnvelopeKinds::label(Kind::folderName), u"folder-name"_s);
    EXPECT_EQ(E2EEEnvelopeKinds::label(Kind::analysisRunKey), u"analysis-run-key"_s);
    EXPECT_EQ(E2EEEnvelopeKinds::label(Kind::sharedRotation), u"shared-rotation"_s);
    EXPECT_EQ(E2EEEnvelopeKinds::paddingFloor(Kind::sharedSnapshot), 4096);
    EXPECT_FALSE(E2EEEnvelopeKinds::paddedByDefault(Kind::memberKey));
}

TEST(E2EEEnvelopeTest, SizesFollowFloorAndPadding)
{
    const E2EEKey key = newKey();
    const E2EEContext dek{Kind::dek, u"user-1"_s, u"doc-1"_s, {}, {}, {}};
    struct Case {
        qsizetype payload;
        E2EEContext context;
        std::optional<bool> pad;
        qsizetype envelope;
    };
    // Padding takes at least one byte, then rounds up to a power of two no smaller than the floor.
    // 4095 bytes of content become 4096 and, with 48 of overhead, 4144; 4096 bytes need 4097, so
    // they grow to 8192 and 8240. A data key has no default padding, so 48 bytes give 96, but
    // forced padding turns 10 bytes into 16 and the envelope into 64.
    const std::vector<Case> cases{
        {0, dek, false, 48},
        {0, dek, {}, 48},
        {48, dek, {}, 96},
        {10, contentContext, {}, 4144},
        {4095, contentContext, {}, 4144},
        {4096, contentContext, {}, 8240},
        {10, contentContext, false, 58},
        {10, dek, true, 48 + 16}, // forced on with a floor of 0: the next power of two
    };

    for (const auto& c : cases) {
        const auto sealed = E2EEEnvelope::seal(QByteArray(c.payload, 'p'), key, c.context, false, c.pad);

        ASSERT_TRUE(sealed);
        EXPECT_EQ(sealed->size(), c.envelope) << c.payload;
        EXPECT_EQ(E2EEEnvelope::open(*sealed, key, c.context), QByteArray(c.payload, 'p'));
    }
}

TEST(E2EEEnvelopeTest, SealingTwiceDrawsAFreshNonce)
{
    const E2EEKey key = newKey();

    const auto first = E2EEEnvelope::seal("same", key, contentContext, true);
    const auto second = E2EEEnvelope::seal("same", key, contentContext, true);

    ASSERT_TRUE(first && second);
    // The nonce sits at offset 20, after four single bytes and the 16-byte key id. It must differ
    // between seals under one key, because repeating a GCM nonce undoes its protection.
    EXPECT_NE(first->sliced(20, 12), second->sliced(20, 12));
    EXPECT_NE(*first, *second);
}

TEST(E2EEEnvelopeTest, SealingRefusesAKeyIdOfAnotherLength)
{
    for (const qsizetype length : {0, 15, 17, 32}) {
        // Making a key checks the length of the key bytes and accepts these ids, so sealing is the
        // step that must refuse them; an id of another length would shift the nonce and all that
        // follows.
        const auto key = E2EEKey::make(QByteArray(length, 'i'), QByteArray(32, 'k'));

        expectFailure(E2EEEnvelope::seal("x", *key, contentContext, false), Reason::key,
                      u"An envelope key id is 16 bytes."_s);
    }
}

TEST(E2EEEnvelopeTest, ContextFailuresPassThroughSealAndOpen)
{
    const E2EEKey key = newKey();
    const QByteArray sealed = *E2EEEnvelope::seal("x", key, contentContext, false);
    // Only the copy is broken. The envelope was sealed with a valid context and is opened with its
    // own key, so the user id is the one thing left to fail.
    E2EEContext broken = contentContext;
    broken.userId = u"user:1"_s;
    const QString message = u"An envelope's userId must be non-empty and contain no \":\"."_s;

    expectFailure(E2EEEnvelope::seal("x", key, broken, false), Reason::context, message);
    expectFailure(E2EEEnvelope::open(sealed, key, broken), Reason::context, message);
}

// One alteration of a good envelope, with the reason and text expected when the result is opened
// under the right key and context.
struct TamperCase {
    const char* name;
    std::function<void(QByteArray&)> change;
    Reason reason;
    QString message;
};

TEST(E2EEEnvelopeTest, EveryChangeToAnEnvelopeIsRefused)
{
    const E2EEKey key = newKey();
    const E2EEContext meta{Kind::meta, u"user-1"_s, u"doc-1"_s, 3, {}, {}};
    // Compression is asked for and this kind is padded by default, hence flags 3. The cases that
    // set flags 0, 1 or 2 therefore use values that are allowed but not the ones sealed.
    const QByteArray sealed = *E2EEEnvelope::seal("The title", key, meta, true); // flags 3
    const QString authentication = u"The envelope does not authenticate for this key and context."_s;
    // The inner function captures by copy because it runs later, after the index and value given
    // to the outer one are gone.
    const auto setByte = [](qsizetype i, char value) { return [=](QByteArray& e) { e[i] = value; }; };
    // A negative index counts from the end and is resolved when the change is applied: -1 is the
    // last tag byte, -16 the first tag byte and -17 the last byte of ciphertext.
    const auto flipByte = [](qsizetype i) { return [=](QByteArray& e) { e[i < 0 ? e.size() + i : i] ^= 0x01; }; };

    // Header fields with an unusable value get their own reason, while a plausible but altered
    // byte is caught by authentication, since the header is part of the authenticated data. The 47
    // zero bytes show that length is checked before version, as version 0 would otherwise be
    // reported. Adding or removing a byte at the end shifts which 16 bytes are taken as the tag.
    const std::vector<TamperCase> cases{
        {"47 bytes", [](QByteArray& e) { e.truncate(47); }, Reason::malformed, u"The envelope is too short."_s},
        {"47 zero bytes", [](QByteArray& e) { e = QByteArray(47, '\0'); }, Reason::malformed,
         u"The envelope is too short."_s},
        {"empty", [](QByteArray& e) { e.clear(); }, Reason::malformed, u"The envelope is too short."_s},
        {"version 2", setByte(0, 2), Reason::version, u"Envelope version 2 is not one this build can open."_s},
        {"version 0", setByte(0, 0), Reason::version, u"Envelope version 0 is not one this build can open."_s},
        {"suite 2", setByte(1, 2), Reason::suite, u"Envelope suite 2 is not one this build can open."_s},
        {"kind 18", setByte(2, 18), Reason::kind, u"Envelope kind 18 is not one this build knows."_s},
        {"kind 0", setByte(2, 0), Reason::kind, u"Envelope kind 0 is not one this build knows."_s},
        {"kind 255", setByte(2, char(255)), Reason::kind, u"Envelope kind 255 is not one this build knows."_s},
        {"another kind", setByte(2, 1), Reason::kind, u"Expected a meta envelope, but this one holds content."_s},
        {"flags 4", setByte(3, 4), Reason::flags, u"Envelope flags 4 include one this build does not understand."_s},
        {"flags 128", setByte(3, char(128)), Reason::flags,
         u"Envelope flags 128 include one this build does not understand."_s},
        {"flags 0", setByte(3, 0), Reason::authentication, authentication},
        {"flags 1", setByte(3, 1), Reason::authentication, authentication},
        {"flags 2", setByte(3, 2), Reason::authentication, authentication},
        {"first key id byte", flipByte(4), Reason::key, u"The envelope was sealed under a different key."_s},
        {"last key id byte", flipByte(19), Reason::key, u"The envelope was sealed under a different key."_s},
        {"first nonce byte", flipByte(20), Reason::authentication, authentication},
        {"last nonce byte", flipByte(31), Reason::authentication, authentication},
        {"first ciphertext byte", flipByte(32), Reason::authentication, authentication},
        {"last ciphertext byte", flipByte(-17), Reason::authentication, authentication},
        {"first tag byte", flipByte(-16), Reason::authentication, authentication},
        {"last tag byte", flipByte(-1), Reason::authentication, authentication},
        {"a byte added", [](QByteArray& e) { e.append('\0'); }, Reason::authentication, authentication},
        {"a byte removed", [](QByteArray& e) { e.chop(1); }, Reason::authentication, authentication},
    };

    for (const auto& c : cases) {
        // Each case starts from a new copy, so changes do not pile up from one to the next.
        QByteArray tampered = sealed;
        c.change(tampered);

        // The checks run inside a shared helper, so without this trace a failure would not say
        // which case it belongs to.
        SCOPED_TRACE(c.name);
        expectFailure(E2EEEnvelope::open(tampered, key, meta), c.reason, c.message);
    }
}

TEST(E2EEEnvelopeTest, EveryChangeToTheContextIsRefused)
{
    const E2EEKey key = newKey();
    const E2EEContext analysis{Kind::analysisFindings, u"user-1"_s, u"doc-1"_s, {}, u"run-1"_s, {}};
    const E2EEContext member{Kind::memberKey, u"user-1"_s, u"script-1"_s, 4, {}, u"user-2"_s};
    const QByteArray content = *E2EEEnvelope::seal("body", key, contentContext, true);
    const QByteArray notes = *E2EEEnvelope::seal("notes", key, analysis, true, true);
    const QByteArray box = *E2EEEnvelope::seal(QByteArray(48, 'k'), key, member, false);
    // The context is taken by value, so the change lands on a copy and the one used for sealing
    // stays as it was.
    const auto changed = [](E2EEContext context, const std::function<void(E2EEContext&)>& change) {
        change(context);
        return context;
    };
    const QString authentication = u"The envelope does not authenticate for this key and context."_s;

    // Each altered context still meets the context rules, content without a revision included.
    // Otherwise the open would stop with a context error and would not show that the field is
    // bound.
    const std::vector<std::pair<QByteArray, E2EEContext>> cases{
        {content, changed(contentContext, [](auto& c) { c.userId = u"user-2"_s; })},
        {content, changed(contentContext, [](auto& c) { c.objectId = u"doc-2"_s; })},
        {content, changed(contentContext, [](auto& c) { c.revision = 4; })},
        {content, changed(contentContext, [](auto& c) { c.revision.reset(); })},
        {notes, changed(analysis, [](auto& c) { c.runId = u"run-2"_s; })},
        {notes, changed(analysis, [](auto& c) { c.userId = u"user-2"_s; })},
        {box, changed(member, [](auto& c) { c.senderUserId = u"user-3"_s; })},
        {box, changed(member, [](auto& c) { c.revision = 5; })},
        {box, changed(member, [](auto& c) { c.objectId = u"script-2"_s; })},
    };

    for (const auto& [envelope, context] : cases) {
        expectFailure(E2EEEnvelope::open(envelope, key, context), Reason::authentication, authentication);
    }
    // The unchanged contexts still open their envelopes, which shows that the refusals above come
    // from the changes and not from a bad envelope.
    EXPECT_TRUE(E2EEEnvelope::open(content, key, contentContext));
    EXPECT_TRUE(E2EEEnvelope::open(notes, key, analysis));
    EXPECT_TRUE(E2EEEnvelope::open(box, key, member));
}

// Each call breaks two things at once, and the reason returned shows which check runs first.
// Callers act on that reason, so the order is part of the behaviour to keep.
TEST(E2EEEnvelopeTest, KindIsCheckedBeforeKeyAndKeyBeforeContext)
{
    const E2EEKey key = newKey();
    const E2EEKey other = newKey();
    const QByteArray sealed = *E2EEEnvelope::seal("body", key, contentContext, false);
    E2EEContext meta = contentContext;
    meta.kind = Kind::meta;
    E2EEContext broken = contentContext;
    broken.objectId.clear();

    // Both the kind and the key are wrong here, and the kind is reported.
    expectFailure(E2EEEnvelope::open(sealed, other, meta), Reason::kind,
                  u"Expected a meta envelope, but this one holds content."_s);
    // The kind now matches; the key is a stranger and the object id is empty, and the key is
    // reported.
    expectFailure(E2EEEnvelope::open(sealed, other, broken), Reason::key,
                  u"The envelope was sealed under a different key."_s);
    // The same id over other key bytes gets as far as decryption.
    const auto sameId = E2EEKey::make(key.id(), E2EERandom::bytes(32));
    // The header carries only the key's id, so a key with the same id but other bytes passes the
    // id check and is stopped by the tag.
    expectFailure(E2EEEnvelope::open(sealed, *sameId, contentContext), Reason::authentication,
                  u"The envelope does not authenticate for this key and context."_s);
}

// Version, suite, kind, flags, key id and nonce are stored in the clear, so a caller can learn
// which key an envelope needs before having it. Nothing is authenticated by this reading.
TEST(E2EEEnvelopeTest, HeaderIsReadWithoutAKey)
{
    const E2EEKey key = newKey();
    const E2EEContext pairing{Kind::pairing, u"user-1"_s, u"pairing-1"_s, {}, {}, {}};
    const QByteArray sealed = *E2EEEnvelope::seal(QByteArray(32, 'a'), key, pairing, false);

    const auto header = E2EEEnvelope::header(sealed);

    ASSERT_TRUE(header);
    EXPECT_EQ(*header, (E2EEEnvelopeHeader{1, 1, Kind::pairing, 0, key.id(), sealed.sliced(20, 12)}));
    EXPECT_EQ(sealed.size(), 48 + 32);
}

TEST(E2EEEnvelopeTest, DamagedPaddingIsMalformed)
{
    const E2EEKey key = newKey();
    const QString damaged = u"The envelope's padding is damaged."_s;

    // An empty body, a body of zeros alone and one whose last non-zero byte is 81 all lack a valid
    // end marker. The length 7 is given explicitly because the literal contains zero bytes that
    // would otherwise end it early.
    for (const QByteArray& body : {QByteArray(), QByteArray(256, '\0'), QByteArray("body\x81\0\0", 7)}) {
        // The body is sealed correctly under the right key, so authentication passes and the
        // padding check is what refuses it.
        expectFailure(E2EEEnvelope::open(handSealed(key, contentContext, 0x02, body), key, contentContext),
                      Reason::malformed, damaged);
    }
}

// The hand-written block begins with 01, final and stored, then the length 5 as 0500 and its
// complement faff, then the five bytes as they are. In the last case padding is removed first, and
// the empty body left over must count as an empty payload and not as a broken stream.
TEST(E2EEEnvelopeTest, OpensAnyRawDeflateStream)
{
    const E2EEKey key = newKey();
    // One stored final block written by hand, as another compressor may.
    const QByteArray stored = QByteArray::fromHex("010500faff") + "hello";
    // 45,000 bytes from a small stream, so the output has to grow far beyond the size of the
    // input.
    const QByteArray longText = QByteArray("FADE IN:\n").repeated(5000);

    EXPECT_EQ(E2EEEnvelope::open(handSealed(key, contentContext, 0x01, stored), key, contentContext), "hello");
    EXPECT_EQ(E2EEEnvelope::open(handSealed(key, contentContext, 0x01, rawDeflate(longText)), key, contentContext),
              longText);
    // Some compressors write nothing for an empty payload.
    EXPECT_EQ(E2EEEnvelope::open(handSealed(key, contentContext, 0x03, E2EEPadding::pad({}, 0)), key, contentContext),
              QByteArray());
}

TEST(E2EEEnvelopeTest, BodiesThatDoNotInflateAreRefused)
{
    const E2EEKey key = newKey();
    const QByteArray stream = rawDeflate(QByteArray("EXT. HARBOUR - DAWN\n").repeated(200));
    const QString doesNotInflate = u"The envelope's compressed body does not inflate."_s;

    // The four bodies are a stream cut in half, a complete stream with bytes after its end, plain
    // text, and a single byte naming a reserved block type. The second shows that reaching the end
    // of the stream is not enough: the whole body must be used up.
    const std::vector<QByteArray> bodies{stream.first(stream.size() / 2), stream + "trailing",
                                         QByteArray("not deflate"), QByteArray::fromHex("ff")};
    for (const QByteArray& body : bodies) {
        // The flag says compressed and the tag is valid, so these failures come from inflating and
        // not from authentication.
        expectFailure(E2EEEnvelope::open(handSealed(key, contentContext, 0x01, body), key, contentContext),
                      Reason::compression, doesNotInflate);
    }
}

// A small authenticated body from another member must not inflate without bound.
TEST(E2EEEnvelopeTest, InflationStopsAtTheLimit)
{
    const E2EEKey key = newKey();
    const E2EEContext change{Kind::sharedChange, u"user-2"_s, u"script-1"_s, 1, {}, {}};
    // The limit itself is allowed and one byte more is refused, so the pair fixes the exact
    // boundary.
    const QByteArray atLimit = rawDeflate(QByteArray(E2EEEnvelope::InflatedLimit, '\0'));
    const QByteArray bomb = rawDeflate(QByteArray(E2EEEnvelope::InflatedLimit + 1, '\0'));
    // Keeps the test meaningful: the envelope itself is small, so the refusal has to come from the
    // size of what it inflates to.
    ASSERT_LT(bomb.size(), 100'000);

    const auto refused = E2EEEnvelope::open(handSealed(key, change, 0x01, bomb), key, change);
    const auto opened = E2EEEnvelope::open(handSealed(key, change, 0x01, atLimit), key, change);

    // Going over the limit gives the same reason and message as a damaged stream, so callers
    // cannot tell the two apart.
    expectFailure(refused, Reason::compression, u"The envelope's compressed body does not inflate."_s);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->size(), E2EEEnvelope::InflatedLimit);
}

} // namespace
