// Changed keys and replayed undo steps of a beats list.
#include "ModelTestSupport.h"

#include "model/NativeBeatBoardSteps.h"

namespace {

// The id may be any JSON value, so a case can pass a number, a text or the empty text that counts
// as no id.
JSONObject card(const JSONValue& id, std::initializer_list<std::pair<QString, JSONValue>> fields = {})
{
    JSONObject result = object(fields);
    result.insert(u"id"_s, id);
    return result;
}

// The texts are written as the id's type, a colon and the id: card(4) has the key "number:4" and
// card("a") has "string:a".
QSet<QString> keys(std::initializer_list<const char*> texts)
{
    QSet<QString> result;
    for (const char* text : texts)
        result.insert(QString::fromUtf8(text));
    return result;
}

} // namespace

TEST(NativeBeatBoardSteps, ChangedKeys)
{
    struct Case {
        const char* name;
        JSONArray before;
        JSONArray after;
        QSet<QString> expected;
    };
    const JSONObject a = card(u"a"_s, {{u"title"_s, u"A"_s}});
    const JSONObject four = card(4, {{u"title"_s, u"Four"_s}});
    // A key is reported when its card was added, removed or differs in a field; moving a card
    // reports nothing. The number of cards under a key counts too, so one card 4 becoming two
    // equal ones reports "number:4". In the last case both ids are the number 1, and it is the
    // type of field x that differs.
    const Case cases[] = {
        {"identical lists", {a, four}, {a, four}, {}},
        {"only the order differs", {a, four}, {four, a}, {}},
        {"a card added", {a}, {a, four}, keys({"number:4"})},
        {"a card removed", {a, four}, {four}, keys({"string:a"})},
        {"restored alone counts",
         {a},
         {card(u"a"_s, {{u"title"_s, u"A"_s}, {u"restored"_s, true}})},
         keys({"string:a"})},
        {"a duplicate in after", {four}, {four, four}, keys({"number:4"})},
        {"cards without ids are ignored", {object({{u"title"_s, u"x"_s}}), card(u""_s)}, {JSONValue(3)}, {}},
        {"number 1 and string 1 differ", {card(1, {{u"x"_s, 1}})}, {card(1, {{u"x"_s, u"1"_s}})}, keys({"number:1"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeBeatBoardSteps::changedKeys(c.before, c.after), c.expected) << c.name;
}

TEST(NativeBeatBoardSteps, ApplyingStep)
{
    struct Case {
        const char* name;
        JSONArray current;
        JSONArray from;
        JSONArray to;
        JSONArray expected;
    };
    // The step from whiteA to whiteB changes the title and leaves the color alone. blueA is the
    // same card recolored since the step was recorded, so applying that step to it must give title
    // B and keep blue.
    const JSONObject whiteA = card(1, {{u"title"_s, u"A"_s}, {u"color"_s, u"white"_s}});
    const JSONObject whiteB = card(1, {{u"title"_s, u"B"_s}, {u"color"_s, u"white"_s}});
    const JSONObject blueA = card(1, {{u"title"_s, u"A"_s}, {u"color"_s, u"blue"_s}});
    const JSONObject nine = card(9, {{u"title"_s, u"Nine"_s}});
    // A step is the difference between from and to, laid over current. Fields equal in from and to
    // are left as current has them: when x goes from 4 to absent, x is removed while y, which the
    // step doesn't mention, stays 2. Whole cards follow the step only where that makes sense: a
    // deletion removes card 1 even though it was recolored, a change to a card that is gone does
    // nothing, and adding card 9 where one exists keeps the title "Nine" rather than "Other".
    const Case cases[] = {
        {"an empty step changes nothing", {whiteA, JSONValue(5)}, {whiteA}, {whiteA}, {whiteA, JSONValue(5)}},
        {"the step wins only its fields",
         {blueA},
         {whiteA},
         {whiteB},
         {card(1, {{u"title"_s, u"B"_s}, {u"color"_s, u"blue"_s}})}},
        {"a field the step changed wins",
         {card(1, {{u"color"_s, u"green"_s}})},
         {card(1, {{u"color"_s, u"white"_s}})},
         {card(1, {{u"color"_s, u"blue"_s}})},
         {card(1, {{u"color"_s, u"blue"_s}})}},
        {"a field the step removed goes",
         {card(1, {{u"x"_s, 4}, {u"y"_s, 2}})},
         {card(1, {{u"x"_s, 4}})},
         {card(1)},
         {card(1, {{u"y"_s, 2}})}},
        {"a deleted card goes though changed since", {blueA, nine}, {whiteA}, {}, {nine}},
        {"a card gone since is not brought back", {nine}, {whiteA}, {whiteB}, {nine}},
        {"an added card held already is not doubled", {nine}, {}, {card(9, {{u"title"_s, u"Other"_s}})}, {nine}},
        {"an added card is appended", {whiteA}, {}, {nine}, {whiteA, nine}},
        {"cards without keys keep their places",
         {JSONValue(u"s"_s), whiteA, object({{u"title"_s, u"no id"_s}})},
         {whiteA},
         {whiteB},
         {JSONValue(u"s"_s), whiteB, object({{u"title"_s, u"no id"_s}})}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeBeatBoardSteps::applyingStep(c.current, c.from, c.to), c.expected) << c.name;
}
