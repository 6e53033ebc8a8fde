/*
 * Pins down how beat cards are identified and placed. Repair gives a new number to a card whose id
 * is unusable or already taken, and needsRepair has to agree with it before and after. Typed keys
 * name the type along with the id, while board units are read from the positions when none is
 * recorded and then used to convert them. The typed key tests at the end cover replacement ids and
 * the text form of numbers.
 */
#include "ModelTestSupport.h"

#include "model/NativeBeatIdentifier.h"
#include "model/NativeBoardUnit.h"
#include "model/NativeTypedKey.h"

#include <limits>

namespace {

JSONObject beatCard(const JSONValue& id)
{
    return object({{u"id"_s, id}, {u"title"_s, u"t"_s}});
}

// An entry that is no card yields a marker text instead of being skipped, so the ids stay in step
// with the places in the list.
JSONArray ids(const JSONArray& cards)
{
    JSONArray result;
    for (const JSONValue& entry : cards) {
        const JSONObject* c = entry.as<JSONObject>();
        result.append(c ? c->value(u"id"_s) : JSONValue(u"(not a card)"_s));
    }
    return result;
}

} // namespace

TEST(NativeBeatIdentifier, Repairs)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        JSONArray cards;
        JSONArray expectedIDs;
    };
    // The first card with an id keeps it and a later one is renumbered. New numbers start above
    // the highest number in the whole list, including cards further on: an infinite id followed by
    // 2 becomes 3. They start at 1 at the lowest, so a second -5 becomes 1, and 7.5 leads on to 8.
    // A number also held as text is passed over: with 1, an empty id and "2", the empty one gets
    // 3. For the same reason the text "7" and the number 7 clash here, although their keys differ.
    const Case cases[] = {
        {"duplicate numbers", {beatCard(3), beatCard(3)}, {3, 4}},
        {"text and number share an id", {beatCard(u"7"_s), beatCard(7)}, {u"7"_s, 8}},
        {"missing id", {object({{u"title"_s, u"x"_s}}), beatCard(u"abc"_s)}, {1, u"abc"_s}},
        {"text id blocks a number", {beatCard(1), beatCard(u""_s), beatCard(u"2"_s)}, {1, 3, u"2"_s}},
        {"fraction raises the start", {beatCard(7.5), JSONObject{}}, {7.5, 8}},
        {"negative ids do not lower the start", {beatCard(-5), beatCard(-5)}, {-5, 1}},
        {"boolean id", {beatCard(true)}, {1}},
        {"infinite id", {beatCard(inf), beatCard(2)}, {3, 2}},
        // No whole number above 2^53 - 1 is certain to be exact: new ids start again from 1.
        {"ids at the top of the exact range",
         {beatCard(9007199254740991.0), beatCard(1), JSONObject{}, JSONObject{}},
         {9007199254740991.0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);

        const JSONArray repaired = NativeBeatIdentifier::repair(c.cards);

        EXPECT_TRUE(NativeBeatIdentifier::needsRepair(c.cards));
        // Compared as JSONValue, for which the test support has a printer, so a mismatch shows as
        // readable JSON.
        EXPECT_EQ(JSONValue(ids(repaired)), JSONValue(c.expectedIDs));
        // A repaired list must satisfy the check that asked for the repair, or it would be
        // repaired again on the next pass.
        EXPECT_FALSE(NativeBeatIdentifier::needsRepair(repaired));
    }
}

TEST(NativeBeatIdentifier, RepairKeepsOtherKeysAndEntriesInPlace)
{
    // The loose 5 is not a card and doesn't raise the start: the card without an id gets 3, one
    // above card 2, and not 6. The entries that are no cards keep both their values and their
    // places.
    const JSONArray cards{5, beatCard(2), u"loose"_s, object({{u"title"_s, u"keep"_s}, {u"x"_s, 10}}), nullptr};

    const JSONArray repaired = NativeBeatIdentifier::repair(cards);

    EXPECT_EQ(JSONValue(repaired),
              JSONValue(JSONArray{5, beatCard(2), u"loose"_s,
                                  object({{u"title"_s, u"keep"_s}, {u"x"_s, 10}, {u"id"_s, 3}}), nullptr}));
}

TEST(NativeBeatIdentifier, NoRepairNeeded)
{
    // Loose entries alone ask for no repair, and neither do text ids or fractions so long as they
    // are unique. For such lists repair must give back an equal list.
    const JSONArray lists[] = {{}, {5, u"text"_s, nullptr}, {beatCard(1), beatCard(u"1x"_s), beatCard(2.5)}};
    for (const JSONArray& cards : lists) {
        EXPECT_FALSE(NativeBeatIdentifier::needsRepair(cards));
        EXPECT_EQ(JSONValue(NativeBeatIdentifier::repair(cards)), JSONValue(cards));
    }
    EXPECT_EQ(NativeBeatIdentifier::nextID({}), 1);
}

TEST(NativeBeatIdentifier, Keys)
{
    EXPECT_EQ(NativeBeatIdentifier::key(beatCard(12)), u"number:12"_s);
    EXPECT_EQ(NativeBeatIdentifier::key(beatCard(u"12"_s)), u"string:12"_s);
    // Negative zero and zero compare equal as numbers, so they must share one key as well.
    EXPECT_EQ(NativeBeatIdentifier::key(beatCard(-0.0)), u"number:0"_s);
    EXPECT_EQ(NativeBeatIdentifier::key(beatCard(2.5)), u"number:2.5"_s);
    EXPECT_EQ(NativeBeatIdentifier::key(beatCard(-3)), u"number:-3"_s);
    EXPECT_EQ(NativeBeatIdentifier::key(beatCard(1e21)), u"number:1e+21"_s);
    // An empty text, null and a boolean give no key at all, the same as a card without an id.
    for (const JSONValue& unusable : {JSONValue(u""_s), JSONValue(nullptr), JSONValue(true)})
        EXPECT_EQ(NativeBeatIdentifier::key(beatCard(unusable)), std::nullopt);
    EXPECT_EQ(NativeBeatIdentifier::key(object({{u"title"_s, u"x"_s}})), std::nullopt);
}

TEST(NativeBoardUnit, Inference)
{
    auto at = [](const JSONValue& x, const JSONValue& y) { return object({{u"x"_s, x}, {u"y"_s, y}}); };
    struct Case {
        const char* name;
        JSONArray cards;
        std::optional<QString> recorded;
        NativeBoardUnit expected;
    };
    // Px is also the fallback passed in, so cases that settle nothing come out as Px. The recorded
    // unit is matched by exact case: "PX" is passed over and the odd x of 13 then decides for rem.
    // One far x outweighs the rest, as with -400 beside a card at 1, 1. Only x can be far: a y of
    // 1000 leaves the question open.
    const Case cases[] = {
        {"recorded rem wins", {at(500, 20)}, u"rem"_s, NativeBoardUnit::Rem},
        {"recorded PX names nothing", {at(13, 20)}, u"PX"_s, NativeBoardUnit::Rem},
        {"no cards", {}, std::nullopt, NativeBoardUnit::Px},
        {"far x means px", {at(-400, 1), at(1, 1)}, std::nullopt, NativeBoardUnit::Px},
        {"even whole numbers settle nothing", {at(24, 36), at(100, 300)}, std::nullopt, NativeBoardUnit::Px},
        {"small x means rem", {at(0, 20)}, std::nullopt, NativeBoardUnit::Rem},
        {"odd x means rem", {at(13, 20)}, std::nullopt, NativeBoardUnit::Rem},
        {"fraction y means rem", {at(20, 12.5)}, std::nullopt, NativeBoardUnit::Rem},
        {"far y takes no part", {at(20, 1000)}, std::nullopt, NativeBoardUnit::Px},
        {"text positions are ignored", {at(u"10"_s, u"3"_s), 7}, std::nullopt, NativeBoardUnit::Px},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NativeBoardUnits::unit(c.cards, c.recorded, NativeBoardUnit::Px), c.expected);
    }
}

TEST(NativeBoardUnit, ConversionToPoints)
{
    // One rem is 16 points, so x 13 becomes 208 and y 20 becomes 320, while w is no position and
    // stays 2. A text position and the loose 4 pass through unchanged. Each coordinate is
    // converted by itself: 1e308 times 16 is beyond the range of a double, so that x stays, yet
    // the y of 2 beside it still becomes 32.
    const JSONArray cards{object({{u"x"_s, 13}, {u"y"_s, 20}, {u"w"_s, 2}}), object({{u"x"_s, u"10"_s}}), 4};

    EXPECT_EQ(
        JSONValue(NativeBoardUnits::inPoints(cards, NativeBoardUnit::Rem)),
        JSONValue(JSONArray{object({{u"x"_s, 208}, {u"y"_s, 320}, {u"w"_s, 2}}), object({{u"x"_s, u"10"_s}}), 4}));
    EXPECT_EQ(JSONValue(NativeBoardUnits::inPoints(cards, NativeBoardUnit::Px)), JSONValue(cards));
    // A position whose conversion would overflow is kept, so the cards can still be written.
    EXPECT_EQ(JSONValue(NativeBoardUnits::inPoints({object({{u"x"_s, 1e308}, {u"y"_s, 2}})}, NativeBoardUnit::Rem)),
              JSONValue(JSONArray{object({{u"x"_s, 1e308}, {u"y"_s, 32}})}));
}

TEST(NativeTypedKey, RepairingUnusableIds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QList<std::optional<JSONValue>> stored{std::nullopt,
                                                 JSONValue(u"repaired-0"_s),
                                                 JSONValue(3),
                                                 JSONValue(nullptr),
                                                 JSONValue(nan),
                                                 JSONValue(u"repaired-4"_s),
                                                 JSONValue(u"repaired-4"_s),
                                                 JSONValue(true)};

    // The result has one entry for each stored id: a new text where the id was unusable, nothing
    // where it can stay. The new text carries the entry's index, counted up until it is free among
    // all stored ids. Entry 0 can't have "repaired-0", held by entry 1, and takes "repaired-1";
    // entry 4 finds "repaired-4" in use further on and takes "repaired-5". Duplicates are not this
    // method's concern: both stored "repaired-4" stay.
    const QList<std::optional<QString>> replaced = NativeTypedKey::repairingUnusable(stored);

    const QList<std::optional<QString>> expected{u"repaired-1"_s, std::nullopt, std::nullopt, u"repaired-3"_s,
                                                 u"repaired-5"_s, std::nullopt, std::nullopt, u"repaired-7"_s};
    EXPECT_EQ(replaced, expected);
}

TEST(NativeTypedKey, JavaScriptNumberText)
{
    // Numbers are written as JavaScript's String() does: no decimal point for whole ones, no sign
    // on negative zero, plain digits below 1e21 and an exponent from there. Fractions get the
    // shortest digits that read back as the same double, which for 0.1 + 0.2 is not 0.3.
    EXPECT_EQ(NativeTypedKey::javaScriptString(3), u"3"_s);
    EXPECT_EQ(NativeTypedKey::javaScriptString(1.5), u"1.5"_s);
    EXPECT_EQ(NativeTypedKey::javaScriptString(-0.0), u"0"_s);
    EXPECT_EQ(NativeTypedKey::javaScriptString(-42), u"-42"_s);
    EXPECT_EQ(NativeTypedKey::javaScriptString(1e21), u"1e+21"_s);
    EXPECT_EQ(NativeTypedKey::javaScriptString(9007199254740992.0), u"9007199254740992"_s);
    EXPECT_EQ(NativeTypedKey::javaScriptString(0.1 + 0.2), u"0.30000000000000004"_s);
}
