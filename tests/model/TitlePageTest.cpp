/*
 * Covers a document's title page and scene colors, from the raw JSON in the model to the typed
 * values read from it and back. The NativeTitlePage functions are called directly, while the model
 * tests store JSON, call a reader or an update, and compare what results. Readers meet values of
 * the wrong type by skipping them or using a default. Updates rewrite only the part they name,
 * which is why many cases carry an unrelated key that must survive.
 */
#include "ModelTestSupport.h"

#include "model/NativeTitlePage.h"
#include "model/QuirewellDocumentModel.h"

#include <limits>

namespace {

// Sets the JSON straight on the model, past the file reader and its repairs, so null and wrongly
// typed values reach the code under test as they are.
QuirewellDocumentModel withTitlePage(const JSONValue& titlePage)
{
    QuirewellDocumentModel model;
    model.titlePage = titlePage;
    return model;
}

QuirewellDocumentModel withSceneColors(const JSONObject& colors, const JSONObject& otherSettings = {})
{
    QuirewellDocumentModel model;
    JSONObject settings = otherSettings;
    // Inserted last, so it replaces a sceneColors entry that otherSettings might bring along.
    settings.insert(u"sceneColors"_s, colors);
    model.documentSettings = JSONValue(settings);
    return model;
}

} // namespace

TEST(NativeTitlePage, NormalizedClearsOnlyLegacyHints)
{
    struct Case {
        QString key;
        QString stored;
        QString expected;
    };
    // A hint is matched without its outer whitespace and with \r\n or \r read as \n, but letter
    // case counts. It is cleared only in its own field: the authors hint stays under styles. Text
    // that is not a hint keeps its spaces, as the credit row shows.
    const Case cases[] = {
        {u"authors"_s, u"Name of First Writer"_s, u""_s},
        {u"source"_s, u" Based on, If Any \n"_s, u""_s},
        {u"contact"_s, u"Address\r\nPhone Number"_s, u""_s},
        {u"contact"_s, u"  Address\rPhone Number\n"_s, u""_s},
        {u"title"_s, u"Title"_s, u"Title"_s},
        {u"source"_s, u"based on, if any"_s, u"based on, if any"_s},
        {u"credit"_s, u"  Written by  "_s, u"  Written by  "_s},
        {u"styles"_s, u"Name of First Writer"_s, u"Name of First Writer"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());

        const JSONValue result = NativeTitlePage::normalized(object({{c.key, c.stored}, {u"other"_s, 1}}));

        EXPECT_EQ(result, JSONValue(object({{c.key, c.expected}, {u"other"_s, 1}})));
    }
}

TEST(NativeTitlePage, NormalizedLeavesOtherShapesAlone)
{
    // Neither the hint inside a list nor the hint as a bare text is touched, because only members
    // of an object are looked at. A number under authors stays as well.
    const JSONValue shapes[] = {JSONArray{u"Name of First Writer"_s}, u"Name of First Writer"_s, nullptr,
                                object({{u"authors"_s, 5}}), JSONObject{}};
    for (const JSONValue& value : shapes)
        EXPECT_EQ(NativeTitlePage::normalized(value), value);
}

TEST(NativeTitlePage, DraftDate)
{
    // A leading label is cut off when a colon, hyphen or dash follows it. "Revised May 1, 2024"
    // has no such mark, so the whole line is returned. A label alone or a bare year gives nothing,
    // and the date keeps its own spelling. The last row is 65 units long with its label, though
    // only 53 without, and is refused.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"March 3, 2024"_s, u"March 3, 2024"_s},
        {u"Draft date:\n  March 3, 2024"_s, u"March 3, 2024"_s},
        {u"DATE \u2013 2024-03-04"_s, u"2024-03-04"_s},
        {u"Revision date - 12 June 2024"_s, u"12 June 2024"_s},
        {u"Revised \u2014 3/4/24"_s, u"3/4/24"_s},
        {u"Revised May 1, 2024"_s, u"Revised May 1, 2024"_s},
        {u"Sept. 3rd, 2024"_s, u"Sept. 3rd, 2024"_s},
        {u"3rd Mar., 2024"_s, u"3rd Mar., 2024"_s},
        {u"03.04.2024"_s, u"03.04.2024"_s},
        {u"Draft date:"_s, std::nullopt},
        {u"Second draft"_s, std::nullopt},
        {u"Date: 2024"_s, std::nullopt},
        {u"Date: \u2014"_s, std::nullopt},
        {u"   "_s, std::nullopt},
        {u"Draft date: March 3, 2024 and some more words to pass sixty units"_s, std::nullopt},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(NativeTitlePage::draftDate(line), expected) << line.toStdString();
}

TEST(NativeTitlePage, DraftDateAcceptsSixtyUnitsButNotSixtyOne)
{
    const QString date = u"March 3, 2024"_s;
    // The date has 13 units, so 46 letters, a space and the date make exactly 60. Words ahead of
    // the date are allowed and come back with it.
    const QString sixty = QString(60 - date.size() - 1, u'x') + u' ' + date;

    EXPECT_EQ(NativeTitlePage::draftDate(sixty), sixty);
    EXPECT_EQ(NativeTitlePage::draftDate(u'x' + sixty), std::nullopt);
}

TEST(QuirewellDocumentModel, TitlePageFieldsAndStyles)
{
    // The title is a number and styles is an object, so neither may show up among the text fields.
    // In the credit style, bold and align have the wrong type while italic and color are good.
    const QuirewellDocumentModel model = withTitlePage(object({
        {u"title"_s, 5},
        {u"credit"_s, u"By"_s},
        {u"imageName"_s, u"a.png"_s},
        {u"styles"_s,
         object({{u"credit"_s,
                  object({{u"bold"_s, u"yes"_s}, {u"align"_s, 3}, {u"italic"_s, true}, {u"color"_s, u"#000000"_s}})}})},
    }));

    const QMap<QString, QString> fields = model.titlePageFields();
    const NativeTitlePageStyle credit = model.titlePageStyle(u"credit"_s);

    EXPECT_EQ(fields, (QMap<QString, QString>{{u"credit"_s, u"By"_s}, {u"imageName"_s, u"a.png"_s}}));
    // Defaults are filled in member by member: the bad bold and align become true and Center, and
    // the good italic and color beside them are kept.
    EXPECT_EQ(credit, (NativeTitlePageStyle{TitlePageAlign::Center, true, u"#000000"_s, true, false, false}));
    // Without a stored style the defaults depend on the field: the title is underlined, draftDate
    // is aligned right and contact left.
    EXPECT_EQ(model.titlePageStyle(u"title"_s),
              (NativeTitlePageStyle{TitlePageAlign::Center, true, u"#f1f1f1"_s, false, false, true}));
    EXPECT_EQ(model.titlePageStyle(u"draftDate"_s),
              (NativeTitlePageStyle{TitlePageAlign::Right, true, u"#f1f1f1"_s, false, false, false}));
    EXPECT_EQ(model.titlePageStyle(u"contact"_s).align, TitlePageAlign::Left);
    EXPECT_TRUE(withTitlePage(nullptr).titlePageFields().isEmpty());
}

TEST(QuirewellDocumentModel, TitlePageFieldUpdates)
{
    QuirewellDocumentModel fromNull = withTitlePage(nullptr);
    fromNull.meta.title = u"Old"_s;
    // Copied before the first update, so each of the three models starts from a null title page
    // and the title "Old".
    QuirewellDocumentModel blankTitle = fromNull;
    QuirewellDocumentModel spaced = fromNull;

    fromNull.updateTitlePageField(u"credit"_s, u"By"_s);
    blankTitle.updateTitlePageField(u"title"_s, u"  "_s);
    spaced.updateTitlePageField(u"title"_s, u" Night Shift "_s);

    // The first update turns the null title page into an object.
    EXPECT_EQ(fromNull.titlePage, JSONValue(object({{u"credit"_s, u"By"_s}})));
    EXPECT_EQ(blankTitle.titlePage, JSONValue(object({{u"title"_s, u"  "_s}})));
    // A title of spaces is stored on the title page but does not replace the document's name. A
    // real title is copied to meta.title with its outer spaces removed.
    EXPECT_EQ(blankTitle.meta.title, u"Old"_s);
    EXPECT_EQ(spaced.titlePage, JSONValue(object({{u"title"_s, u" Night Shift "_s}})));
    EXPECT_EQ(spaced.meta.title, u"Night Shift"_s);
}

TEST(QuirewellDocumentModel, TitlePageImageAndLayout)
{
    QuirewellDocumentModel model =
        withTitlePage(object({{u"imageLayout"_s, object({{u"x"_s, u"10"_s}, {u"width"_s, 1000}})}, {u"keep"_s, true}}));
    // Each member is mended by itself: the text "10" is no number, so x takes its default 306, the
    // missing y and height become 86 and 96, and the width of 1000 is cut to 612.
    EXPECT_EQ(model.titlePageImageLayout(), (NativeTitlePageImageLayout{306, 86, 612, 96}));

    model.updateTitlePageImage(u"data:image/png;base64,AA=="_s, u"a.png"_s);
    EXPECT_EQ(model.titlePageFields().value(u"imageName"_s), u"a.png"_s);
    // Replacing the picture keeps its placement.
    EXPECT_TRUE(model.titlePage.as<JSONObject>()->contains(u"imageLayout"_s));

    // NaN gives x its default, and the other three are raised to the smallest allowed values
    // before they are stored.
    model.updateTitlePageImageLayout({std::numeric_limits<double>::quiet_NaN(), 0, 10, 10});
    EXPECT_EQ(model.titlePage.as<JSONObject>()->value(u"imageLayout"_s),
              JSONValue(object({{u"x"_s, 306}, {u"y"_s, 18}, {u"width"_s, 72}, {u"height"_s, 36}})));

    // Passing no name removes the picture altogether: its data, name and layout go, and only the
    // unrelated key is left.
    model.updateTitlePageImage(u"data:image/png;base64,AA=="_s, std::nullopt);
    EXPECT_EQ(model.titlePage, JSONValue(object({{u"keep"_s, true}})));
}

TEST(QuirewellDocumentModel, TitlePageStyleUpdateReplacesTheFieldStyleWhole)
{
    QuirewellDocumentModel model =
        withTitlePage(object({{u"styles"_s, object({{u"title"_s, object({{u"x"_s, 1}})}, {u"credit"_s, 2}})}}));

    // The new style is not merged with the old one, so the stray x disappears. The entry for
    // credit is no object, but it belongs to another field and must stay.
    model.updateTitlePageStyle(u"title"_s, {TitlePageAlign::Left, false, u"#123456"_s, true, true, false});

    EXPECT_EQ(model.titlePage,
              JSONValue(object({{u"styles"_s,
                                 object({{u"credit"_s, 2},
                                         {u"title"_s,
                                          object({{u"align"_s, u"left"_s},
                                                  {u"bold"_s, false},
                                                  {u"color"_s, u"#123456"_s},
                                                  {u"italic"_s, true},
                                                  {u"strike"_s, true},
                                                  {u"underline"_s, false}})}})}})));
}

// Every stored alignment, and texts outside the set: each reads as its value and is written back as it came.
TEST(QuirewellDocumentModel, EveryTitlePageAlignmentReadsAsItsValueAndIsWrittenBackAsItCame)
{
    // Matching is exact, so "Center" with a capital counts as Other. The style must then remember
    // the text it came from, because Other alone could not be written back.
    const std::pair<QString, TitlePageAlign> cases[] = {
        {u"left"_s, TitlePageAlign::Left},    {u"center"_s, TitlePageAlign::Center},
        {u"right"_s, TitlePageAlign::Right},  {u"justify"_s, TitlePageAlign::Justify},
        {u"middle"_s, TitlePageAlign::Other}, {u"Center"_s, TitlePageAlign::Other},
        {u""_s, TitlePageAlign::Other},
    };
    for (const auto& [text, align] : cases) {
        QuirewellDocumentModel model =
            withTitlePage(object({{u"styles"_s, object({{u"title"_s, object({{u"align"_s, text}})}})}}));

        const NativeTitlePageStyle style = model.titlePageStyle(u"title"_s);
        // Stores the style just as it was read, as happens when a user changes some other part of
        // it.
        model.updateTitlePageStyle(u"title"_s, style);

        EXPECT_EQ(style.align.value(), align) << text.toStdString();
        const JSONValue styles = model.titlePage.as<JSONObject>()->value(u"styles"_s);
        const JSONValue title = styles.as<JSONObject>()->value(u"title"_s);
        EXPECT_EQ(title.as<JSONObject>()->value(u"align"_s), JSONValue(text)) << text.toStdString();
    }
}

TEST(NativeTitlePageImageLayout, ClampedToPage)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The results fit x and y being the image's centre, kept half its size from the page edges. At
    // the smallest size, 72 by 36, the centre can't go below 36 and 18; at the full 612 by 792
    // only 306 and 396 remain. NaN takes a default in each member, and a layout that fits is not
    // changed.
    const std::pair<NativeTitlePageImageLayout, NativeTitlePageImageLayout> cases[] = {
        {{0, 0, 10, 10}, {36, 18, 72, 36}},
        {{1000, 1000, 700, 900}, {306, 396, 612, 792}},
        {{nan, nan, nan, nan}, {306, 86, 216, 96}},
        {{100, 100, 200, 100}, {100, 100, 200, 100}},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(input.clampedToPage(), expected);
}

TEST(QuirewellDocumentModel, SceneColorsReadEverySpellingOfAnId)
{
    // Keys are read as signed 64-bit integers, so "+7" means 7 and "-2" is valid. "abc" and the
    // twenty-digit number, which is out of range, are skipped, and so is id 3, whose color is not
    // a text.
    const QuirewellDocumentModel model = withSceneColors(object({{u"12"_s, u"#aabbcc"_s},
                                                                 {u"+7"_s, u"#010203"_s},
                                                                 {u"abc"_s, u"#ffffff"_s},
                                                                 {u"3"_s, 4},
                                                                 {u""_s, u"#000000"_s},
                                                                 {u"-2"_s, u"#222222"_s},
                                                                 {u"99999999999999999999"_s, u"#333333"_s}}));

    EXPECT_EQ(model.sceneColors(), (QMap<qint64, QString>{{12, u"#aabbcc"_s}, {7, u"#010203"_s}, {-2, u"#222222"_s}}));
    // Both keys mean id 7, so one entry remains. Which color wins is left open here.
    EXPECT_EQ(withSceneColors(object({{u"7"_s, u"#a"_s}, {u"07"_s, u"#b"_s}})).sceneColors().size(), 1);
}

TEST(QuirewellDocumentModel, SceneColorUpdatesReplaceEverySpellingOfTheId)
{
    QuirewellDocumentModel cleared =
        withSceneColors(object({{u"7"_s, u"#a"_s}, {u"+7"_s, u"#b"_s}, {u"007"_s, u"#c"_s}, {u"8"_s, u"#d"_s}}));
    QuirewellDocumentModel set = withSceneColors(object({{u"+7"_s, u"#b"_s}}));

    // One spelling left behind would bring the color back on the next read, so "7", "+7" and "007"
    // must all go.
    cleared.updateSceneColor(7, std::nullopt);
    set.updateSceneColor(7, u"#e"_s);

    EXPECT_EQ(cleared.sceneColors(), (QMap<qint64, QString>{{8, u"#d"_s}}));
    // The new color is stored under the plain form "7", and the old "+7" is gone instead of
    // standing beside it.
    EXPECT_EQ(set.documentSettings, JSONValue(object({{u"sceneColors"_s, object({{u"7"_s, u"#e"_s}})}})));
}

TEST(QuirewellDocumentModel, SceneColorUpdatesKeepOtherSettingsAndDropEmptyOnes)
{
    QuirewellDocumentModel only = withSceneColors(object({{u"5"_s, u"#a"_s}}));
    QuirewellDocumentModel shared = withSceneColors(object({{u"5"_s, u"#a"_s}}), object({{u"zoom"_s, 2}}));
    QuirewellDocumentModel fresh;

    only.updateSceneColor(5, std::nullopt);
    shared.updateSceneColor(5, std::nullopt);
    fresh.updateSceneColor(-3, u""_s);

    // Clearing the last color removes sceneColors, and settings left with nothing else become
    // unset again, so they are not written. With zoom present, only sceneColors goes.
    EXPECT_FALSE(only.documentSettings.has_value());
    EXPECT_EQ(shared.documentSettings, JSONValue(object({{u"zoom"_s, 2}})));
    // Setting a color creates the settings when there were none, and a negative id keeps its sign
    // in the key.
    EXPECT_EQ(fresh.documentSettings, JSONValue(object({{u"sceneColors"_s, object({{u"-3"_s, u""_s}})}})));
}
