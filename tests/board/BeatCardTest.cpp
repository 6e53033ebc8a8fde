// Reading card objects, the board's order and its places.
#include "BoardTestSupport.h"

#include "board/NativeBeatCard.h"

#include <limits>

namespace {

// A failed read is recorded as a test failure and then replaced by a default card, so the caller
// goes on comparing fields instead of dereferencing an empty optional.
NativeBeatCard read(const JSONObject& object, qsizetype index = 0)
{
    const std::optional<NativeBeatCard> card = NativeBeatCard::read(object, index);
    EXPECT_TRUE(card.has_value());
    return card.value_or(NativeBeatCard{});
}

} // namespace

TEST(NativeBeatCard, DefaultsAtIndexFive)
{
    const NativeBeatCard card = read(object({{u"id"_s, u"a"_s}}), 5);
    // The key carries the JSON type of the id: the text "a" becomes "string:a" and the number 1
    // becomes "number:1", so the ids 1 and "1" stay two different cards.
    EXPECT_EQ(card.id, u"string:a"_s);
    EXPECT_EQ(card.title, u"New Beat"_s);
    EXPECT_EQ(card.note, QString());
    EXPECT_EQ(card.type, BeatCardType::Beat);
    EXPECT_EQ(card.type.text(), u"beat"_s);
    EXPECT_EQ(card.status, BeatCardStatus::Idea);
    EXPECT_EQ(card.status.text(), u"idea"_s);
    EXPECT_EQ(card.color, BeatCardColor::White);
    EXPECT_EQ(card.color.text(), u"white"_s);
    EXPECT_FALSE(card.sceneID.has_value());
    // With no stored order the card takes its index, and its place comes from a grid of four
    // columns: index 5 is column 1, row 1, which gives x 324 and y 222.
    EXPECT_EQ(card.order, 5);
    EXPECT_EQ(card.x, 324);
    EXPECT_EQ(card.y, 222);
}

// Every colour, type and status a card stores, and texts close to them: each reads as its value and keeps
// the text it came as (the board never writes a card back; its operations write the known texts).
TEST(NativeBeatCard, EveryStoredColourTypeAndStatusReadsAsItsValueAndKeepsItsText)
{
    // Matching is exact, with no case folding: "Yellow" is Other. An empty text is Other as well,
    // not the White of a card that stores no colour.
    const std::pair<QString, BeatCardColor> colours[] = {
        {u"white"_s, BeatCardColor::White},  {u"yellow"_s, BeatCardColor::Yellow}, {u"green"_s, BeatCardColor::Green},
        {u"blue"_s, BeatCardColor::Blue},    {u"purple"_s, BeatCardColor::Purple}, {u"red"_s, BeatCardColor::Other},
        {u"Yellow"_s, BeatCardColor::Other}, {u""_s, BeatCardColor::Other},
    };
    for (const auto& [text, colour] : colours) {
        const NativeBeatCard card = read(object({{u"id"_s, u"a"_s}, {u"color"_s, text}}));

        EXPECT_EQ(card.color.value(), colour) << text.toStdString();
        EXPECT_EQ(card.color.text(), text) << text.toStdString();
    }
    const std::pair<QString, BeatCardType> types[] = {
        {u"beat"_s, BeatCardType::Beat},         {u"scene"_s, BeatCardType::Scene},
        {u"question"_s, BeatCardType::Question}, {u"note"_s, BeatCardType::Note},
        {u"sequence"_s, BeatCardType::Sequence}, {u"act"_s, BeatCardType::Act},
        {u"setpiece"_s, BeatCardType::Setpiece}, {u"heist"_s, BeatCardType::Other},
        {u"Scene"_s, BeatCardType::Other},       {u""_s, BeatCardType::Other},
    };
    for (const auto& [text, type] : types) {
        const NativeBeatCard card = read(object({{u"id"_s, u"a"_s}, {u"type"_s, text}}));

        EXPECT_EQ(card.type.value(), type) << text.toStdString();
        EXPECT_EQ(card.type.text(), text) << text.toStdString();
    }
    const std::pair<QString, BeatCardStatus> statuses[] = {
        {u"idea"_s, BeatCardStatus::Idea},  {u"drafted"_s, BeatCardStatus::Drafted}, {u"done"_s, BeatCardStatus::Other},
        {u"Idea"_s, BeatCardStatus::Other}, {u"drafted "_s, BeatCardStatus::Other},  {u""_s, BeatCardStatus::Other},
    };
    for (const auto& [text, status] : statuses) {
        // Scene cards can default to "drafted", as KeysReadByType shows for a numeric sceneId.
        // Reading the statuses on a scene shows that a stored "idea" still wins.
        const NativeBeatCard card = read(object({{u"id"_s, u"a"_s}, {u"type"_s, u"scene"_s}, {u"status"_s, text}}));

        EXPECT_EQ(card.status.value(), status) << text.toStdString();
        EXPECT_EQ(card.status.text(), text) << text.toStdString();
    }
}

TEST(NativeBeatCard, KeysReadByType)
{
    struct Case {
        const char* name;
        JSONObject object;
        QString type, status, title, label;
        std::optional<qint64> sceneID;
        qint64 order;
    };
    // A qint64 ends near 9.2e18, and casting a double beyond that is undefined behaviour in C++,
    // so 1e300 has to be caught before the cast.
    const double huge = 1e300;
    // The two scene keys differ in effect. A numeric sceneId links the card and also makes it a
    // drafted scene where type and status are absent; sceneElementId gives only the link. In the
    // first row the text "12" does not count as a number, so the link falls to sceneElementId 3
    // and the card remains a beat.
    const Case cases[] = {
        {"string sceneId with sceneElementId",
         object({{u"id"_s, 7}, {u"sceneId"_s, u"12"_s}, {u"sceneElementId"_s, 3}}), u"beat"_s, u"idea"_s, u"New Beat"_s,
         u"Beat"_s, 3, 4},
        {"numeric sceneId", object({{u"id"_s, 7}, {u"sceneId"_s, 12}}), u"scene"_s, u"drafted"_s, u"New Beat"_s,
         u"Scene"_s, 12, 4},
        {"sceneElementId alone", object({{u"id"_s, 7}, {u"sceneElementId"_s, 12}}), u"beat"_s, u"idea"_s, u"New Beat"_s,
         u"Beat"_s, 12, 4},
        {"order 2.9", object({{u"id"_s, 7}, {u"order"_s, 2.9}}), u"beat"_s, u"idea"_s, u"New Beat"_s, u"Beat"_s,
         std::nullopt, 2},
        {"order -2.9", object({{u"id"_s, 7}, {u"order"_s, -2.9}}), u"beat"_s, u"idea"_s, u"New Beat"_s, u"Beat"_s,
         std::nullopt, -2},
        {"order as text", object({{u"id"_s, 7}, {u"order"_s, u"2"_s}}), u"beat"_s, u"idea"_s, u"New Beat"_s, u"Beat"_s,
         std::nullopt, 4},
        {"title 42", object({{u"id"_s, 7}, {u"title"_s, 42}}), u"beat"_s, u"idea"_s, u"New Beat"_s, u"Beat"_s,
         std::nullopt, 4},
        {"empty title", object({{u"id"_s, 7}, {u"title"_s, u""_s}}), u"beat"_s, u"idea"_s, QString(), u"Beat"_s,
         std::nullopt, 4},
        {"scene keeps its status", object({{u"id"_s, 7}, {u"type"_s, u"scene"_s}, {u"status"_s, u"done"_s}}),
         u"scene"_s, u"done"_s, u"New Beat"_s, u"Scene"_s, std::nullopt, 4},
        {"Scene is no scene", object({{u"id"_s, 7}, {u"type"_s, u"Scene"_s}}), u"Scene"_s, u"idea"_s, u"New Beat"_s,
         u"Beat"_s, std::nullopt, 4},
        {"setpiece", object({{u"id"_s, 7}, {u"type"_s, u"setpiece"_s}}), u"setpiece"_s, u"idea"_s, u"New Beat"_s,
         u"Setpiece"_s, std::nullopt, 4},
        // Beyond the 64-bit range: clamped, never converted out of range.
        {"order 1e300", object({{u"id"_s, 7}, {u"order"_s, huge}}), u"beat"_s, u"idea"_s, u"New Beat"_s, u"Beat"_s,
         std::nullopt, std::numeric_limits<qint64>::max()},
        {"sceneId -1e300", object({{u"id"_s, 7}, {u"sceneId"_s, -huge}}), u"scene"_s, u"drafted"_s, u"New Beat"_s,
         u"Scene"_s, std::numeric_limits<qint64>::min(), 4},
    };
    for (const Case& c : cases) {
        // Index 4 is the fallback order, so an expected 4 means the stored order was absent or not
        // a number, as with the text "2". Fractions are cut toward zero: 2.9 gives 2 and -2.9
        // gives -2.
        const NativeBeatCard card = read(c.object, 4);
        EXPECT_EQ(card.type.text(), c.type) << c.name;
        EXPECT_EQ(card.status.text(), c.status) << c.name;
        // A title that is not text, such as 42, gives the default title, whereas an empty text is
        // kept; QString() compares equal to it.
        EXPECT_EQ(card.title, c.title) << c.name;
        EXPECT_EQ(card.typeLabel(), c.label) << c.name;
        EXPECT_EQ(card.sceneID, c.sceneID) << c.name;
        EXPECT_EQ(card.order, c.order) << c.name;
    }
}

TEST(NativeBeatCard, ValuesThatGiveNoCard)
{
    // A card needs an object with a usable id. The first three values are no objects, the fourth
    // has no id and the last has an empty one, so there is no key to find a card by.
    for (const JSONValue& value : {JSONValue(u"card"_s), JSONValue(3), JSONValue(JSONArray{}), JSONValue(object({})),
                                   JSONValue(object({{u"id"_s, u""_s}}))})
        EXPECT_FALSE(NativeBeatCard::read(value, 0).has_value());
}

TEST(NativeBeatCard, BoardOrderAndPlaces)
{
    const JSONArray beats{
        object({{u"id"_s, u"late"_s}, {u"order"_s, 1}, {u"y"_s, 90}, {u"x"_s, 0}}),
        object({{u"id"_s, u"high"_s}, {u"order"_s, 1}, {u"y"_s, 40}, {u"x"_s, 50}}),
        object({{u"id"_s, u"left"_s}, {u"order"_s, 1}, {u"y"_s, 40}, {u"x"_s, 10}}),
        JSONValue(u"not a card"_s), // still advances the index
        object({{u"id"_s, u"twinA"_s}, {u"order"_s, 0}, {u"x"_s, 5}, {u"y"_s, 5}}),
        object({{u"id"_s, u"twinB"_s}, {u"order"_s, 0}, {u"x"_s, 5}, {u"y"_s, 5}}),
        object({{u"id"_s, u"fifth"_s}, {u"order"_s, 9}}),
    };
    const QList<NativeBeatCard> cards = NativeBeatCards::cards(beats);
    QStringList ids;
    for (const NativeBeatCard& card : cards)
        ids.append(card.id);
    // Cards are sorted by order, then y, then x, and equal ones keep their array order. The twins
    // have order 0. Of the three with order 1, "left" and "high" share y 40 and are split by x 10
    // against 50, and "late" follows with y 90.
    EXPECT_EQ(ids,
              (QStringList{u"string:twinA"_s, u"string:twinB"_s, u"string:left"_s, u"string:high"_s, u"string:late"_s,
                           u"string:fifth"_s}));
    // Index 6: column 2, row 1.
    EXPECT_EQ(cards.back().x, 564);
    // Index 5 lies in row 1 too and would give the same y. The x above is what shows that the text
    // element was counted: without it the card would land at 324.
    EXPECT_EQ(cards.back().y, 222);

    const NativeBoardPlaces places = NativeBeatCards::places(cards);
    EXPECT_EQ(places.value(u"string:left"_s), (NativeBoardPlace{10, 40, u"New Beat"_s}));
    // Two cards of one key: the first in board order wins.
    const QList<NativeBeatCard> twins{read(object({{u"id"_s, 1}, {u"title"_s, u"first"_s}})),
                                      read(object({{u"id"_s, 1}, {u"title"_s, u"second"_s}}))};
    EXPECT_EQ(NativeBeatCards::places(twins).value(u"number:1"_s).title, u"first"_s);
}
