// Sealing a script's JSON object: the meta JSON's rules and the canonical bytes inside the envelopes.
#include "service/encryption/NativeDocumentSealing.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEError.h"
#include "platform/JsonError.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Each call builds a new key from the same 32 bytes, so an envelope sealed with one copy opens
// with another.
E2EEAccountKey documentSealingAccount()
{
    return *E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'k'));
}

// Both steps are dereferenced unchecked, so the literal must be valid JSON with an object at the
// top.
JSONObject object(const char* json)
{
    return *JsonReader::read(QByteArray(json))->as<JSONObject>();
}

QByteArray metaOf(const char* json)
{
    return *NativeDocumentSealing::metaJSON(object(json));
}

TEST(NativeDocumentSealingTest, MetaJSONTable)
{
    // Pages and words round to the nearest whole number with halves going up: 97.5 gives 98, 2.5
    // gives 3 and 10.5 gives 11. Afterwards pages are raised to at least 1, so 0.4 rounds to 0 and
    // ends as 1, and words to at least 0. The huge 1e300 is held just under the signed 64-bit
    // maximum. Values of the wrong type, even numbers written as text, fall back to the defaults.
    const struct {
        const char* script;
        const char* meta;
    } cases[] = {
        {R"({})", R"({"pages":1,"title":"","words":0})"},
        {R"({"meta":{"title":"Night Shift"},"stats":{"pages":97.5,"words":18250},"lineage":[{"tag":"t","revision":4}]})",
         R"({"lineage":[{"revision":4,"tag":"t"}],"pages":98,"title":"Night Shift","words":18250})"},
        {R"({"stats":{"pages":0.4,"words":10.5}})", R"({"pages":1,"title":"","words":11})"},
        {R"({"stats":{"pages":0,"words":-5}})", R"({"pages":1,"title":"","words":0})"},
        {R"({"stats":{"pages":-3,"words":-0.4}})", R"({"pages":1,"title":"","words":0})"},
        {R"({"stats":{"pages":"12","words":"9"}})", R"({"pages":1,"title":"","words":0})"},
        {R"({"stats":{"pages":2.5,"words":1e300}})", R"({"pages":3,"title":"","words":9223372036854775000})"},
        {R"({"stats":[1,2],"meta":"Night Shift"})", R"({"pages":1,"title":"","words":0})"},
        {R"({"meta":{"title":7}})", R"({"pages":1,"title":"","words":0})"},
        // Lineage: only an array of objects is read; entries lacking a text tag or a numeric revision drop.
        {R"({"lineage":[]})", R"({"pages":1,"title":"","words":0})"},
        {R"({"lineage":{"tag":"t","revision":1}})", R"({"pages":1,"title":"","words":0})"},
        {R"({"lineage":[{"tag":"a","revision":1},"b"]})", R"({"pages":1,"title":"","words":0})"},
        {R"({"lineage":[{"tag":"a","revision":1},{"revision":2},{"tag":"c","revision":"3"},{"tag":"d","revision":4.9}]})",
         R"({"lineage":[{"revision":1,"tag":"a"},{"revision":4,"tag":"d"}],"pages":1,"title":"","words":0})"},
        {R"({"lineage":[{"tag":1,"revision":1}]})", R"({"pages":1,"title":"","words":0})"},
    };
    // For lineage, a single entry that isn't an object discards the whole array, while an
    // incomplete object drops only itself. Revisions are cut and not rounded, so 4.9 becomes 4.
    // When no entry is left, the key is omitted and not written as an empty array.
    for (const auto& row : cases)
        EXPECT_EQ(metaOf(row.script), QByteArray(row.meta)) << row.script;
}

TEST(NativeDocumentSealingTest, ContentIsCompactSortedAndCarriesTheDocumentId)
{
    // Keys are sorted at each depth, with the capital "Title" before the lowercase ones, but array
    // order is kept. Unknown fields and nulls survive, so sealing loses nothing of the script. The
    // old id is replaced by the given one, and the slash is written as an escaped "\/".
    const JSONObject script = object(R"({"z":{"b":1,"a":[{"y":"/","x":null}]},"id":"old","unknown":true,"Title":"A"})");

    const auto content = NativeDocumentSealing::contentJSON(script, u"new-id"_s);

    ASSERT_TRUE(content);
    EXPECT_EQ(*content,
              QByteArray(R"({"Title":"A","id":"new-id","unknown":true,"z":{"a":[{"x":null,"y":"\/"}],"b":1}})"));
    // The id change plays no part in the meta, which never carries the id.
    EXPECT_FALSE(NativeDocumentSealing::metaJSON(script)->contains("new-id"));
}

TEST(NativeDocumentSealingTest, SealedEnvelopesOpenToTheCanonicalBytes)
{
    const JSONObject script = object(
        R"({"meta":{"title":"Night Shift"},"stats":{"pages":97.5,"words":18250},"elements":[{"text":"INT. DINER"}]})");

    const auto sealed = NativeDocumentSealing::seal(script, u"doc-9"_s, 12, documentSealingAccount(), u"user-1"_s);

    ASSERT_TRUE(sealed);
    // Opening needs the same revision, account, user and document id that were used for sealing.
    const auto opened = sealed->open(12, documentSealingAccount(), u"user-1"_s, u"doc-9"_s);
    ASSERT_TRUE(opened);
    // The script itself has no id, so this also shows that seal puts the document id into the
    // content before encrypting.
    EXPECT_EQ(opened->content, *NativeDocumentSealing::contentJSON(script, u"doc-9"_s));
    EXPECT_EQ(opened->meta, QByteArray(R"({"pages":98,"title":"Night Shift","words":18250})"));
    // The revision is bound into the envelope: neither the one before nor the one after 12 opens
    // it, so sealed bytes can't be passed off as another revision.
    EXPECT_FALSE(sealed->open(11, documentSealingAccount(), u"user-1"_s, u"doc-9"_s));
    EXPECT_FALSE(sealed->open(13, documentSealingAccount(), u"user-1"_s, u"doc-9"_s));
}

TEST(NativeDocumentSealingTest, FailuresOfTheWriterAndTheEnvelopePassThrough)
{
    // JSON has no form for NaN. The meta ignores stats that aren't an object, so it is writing the
    // full content that fails here.
    const JSONObject notFinite{{u"stats"_s, std::numeric_limits<double>::quiet_NaN()}};

    const auto unwritable = NativeDocumentSealing::seal(notFinite, u"doc"_s, 1, documentSealingAccount(), u"u"_s);
    // The empty script can be written without trouble, so the failures here come from the
    // envelope's context: first an id containing a colon, then a negative revision.
    const auto unbound = NativeDocumentSealing::seal({}, u"a:b"_s, 1, documentSealingAccount(), u"u"_s);
    const auto negative = NativeDocumentSealing::seal({}, u"doc"_s, -1, documentSealingAccount(), u"u"_s);

    ASSERT_FALSE(unwritable);
    EXPECT_TRUE(unwritable.error().as<JsonError>());
    ASSERT_FALSE(unbound);
    // The typed lookup is checked before its reason is read, because an error of another type
    // would give nothing to dereference.
    ASSERT_TRUE(unbound.error().as<E2EEError>());
    EXPECT_EQ(unbound.error().as<E2EEError>()->reason, E2EEError::Reason::context);
    ASSERT_FALSE(negative);
    EXPECT_EQ(negative.error().as<E2EEError>()->reason, E2EEError::Reason::context);
}

} // namespace
