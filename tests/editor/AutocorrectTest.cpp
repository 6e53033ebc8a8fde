// Autocorrect: the word a typed character finishes, the replacement list with its capitalisation, the
// stored record, and the corrections a writer sees while typing into an offscreen editor.
#include "EditorTestSupport.h"

#include "editor/AutocorrectBehavior.h"
#include "editor/AutocorrectPreferences.h"
#include "editor/ScreenplayTextView.h"
#include "platform/Defaults.h"
#include "platform/JsonReader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using AutocorrectBehavior::Range;
using EditorTest::describe;
using EditorTest::elements;
using EditorTest::Harness;

namespace {

// Builds the list in the order given, because lookup and loading both depend on which pair comes
// first. Each pair gets a new random id, so two lists made from the same words do not share ids.
QList<AutocorrectReplacement> pairs(std::initializer_list<std::pair<const char*, const char*>> words)
{
    QList<AutocorrectReplacement> list;
    for (const auto& [replace, with] : words)
        list.append({QUuid::createUuid(), QString::fromUtf8(replace), QString::fromUtf8(with)});
    return list;
}

// Leaves the id out and writes a pair as "teh>THE", so a list can be checked by its text and order
// although the ids are random.
QStringList words(const QList<AutocorrectReplacement>& list)
{
    QStringList result;
    for (const AutocorrectReplacement& pair : list)
        result.append(pair.replace + u'>' + pair.with);
    return result;
}

} // namespace

TEST(AutocorrectBehavior, FindsTheWordThatTheTypedCharacterFinishes)
{
    // The text is the one before the insertion, and location is where the character goes in. In
    // "He saw teh" a space at 10 finishes the word that starts at 7, so the range is {7, 3}.
    // Offsets count UTF-16 units: the letter outside the basic plane takes two, which makes the
    // word after "a " three units long.
    const struct {
        const char* name;
        QString text;
        qsizetype location;
        QString inserted;
        std::optional<Range> expected;
    } cases[] = {
        {"a space ends the word", u"He saw teh"_s, 10, u" "_s, Range{7, 3}},
        {"a line break ends it", u"teh"_s, 3, u"\n"_s, Range{0, 3}},
        {"a comma ends it", u"teh"_s, 3, u","_s, Range{0, 3}},
        {"a closing bracket ends it", u"teh"_s, 3, u")"_s, Range{0, 3}},
        {"a no-break space ends it", u"teh"_s, 3, u"\u00A0"_s, Range{0, 3}},
        {"a letter does not", u"teh"_s, 3, u"x"_s, std::nullopt},
        {"a hyphen does not", u"teh"_s, 3, u"-"_s, std::nullopt},
        {"nothing inserted", u"teh"_s, 3, QString(), std::nullopt},
        {"at the start of the text", u"teh"_s, 0, u" "_s, std::nullopt},
        {"after a space there is no word", u"teh "_s, 4, u" "_s, std::nullopt},
        {"an opening bracket ends the scan", u"(teh"_s, 4, u" "_s, Range{1, 3}},
        {"only the part after an apostrophe", u"don't"_s, 5, u" "_s, Range{4, 1}},
        {"only the part after a hyphen", u"well-teh"_s, 8, u" "_s, Range{5, 3}},
        {"a line separator ends the scan", u"one\u2028teh"_s, 7, u" "_s, Range{4, 3}},
        {"surrogate pairs belong to the word", u"a \U0001D400b"_s, 5, u" "_s, Range{2, 3}},
        {"a location past the end scans from the end", u"ab"_s, 4, u" "_s, Range{0, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The range runs from the start of the word up to the location passed in, and that
        // location is not cut to the text: 4 in the two-letter "ab" gives {0, 4}. A caller that
        // uses the range to edit must therefore pass a location inside the text.
        EXPECT_EQ(AutocorrectBehavior::tokenRange(c.location, c.text, c.inserted), c.expected);
    }
}

TEST(AutocorrectBehavior, ChoosesTheFirstMatchingPairInTheWordsCapitalisation)
{
    // Order matters here. "nope" meets the pair with the empty replacement first and gets no
    // correction, although a later pair offers "yes". The pair with an empty left side must not
    // match the empty word.
    const QList<AutocorrectReplacement> list =
        pairs({{"teh", "the"}, {"", "x"}, {"Thier", "their"}, {"nope", ""}, {"nope", "yes"}, {"ok", "okay dokay"}});
    // Matching ignores case in both directions, so "thier" finds "Thier". The typed word then
    // decides the capitals: "Teh" raises the first letter, "TEH" the whole replacement, and "tEh"
    // takes the pair as stored. "Ok" becomes "Okay dokay", with one capital for the phrase and not
    // one for each word.
    const struct {
        const char* word;
        bool enabled;
        std::optional<QString> expected;
    } cases[] = {
        {"teh", true, u"the"_s},     {"Teh", true, u"The"_s},      {"TEH", true, u"THE"_s},
        {"tEh", true, u"the"_s},     {"thier", true, u"their"_s},  {"teh", false, std::nullopt},
        {"the", true, std::nullopt}, {"nope", true, std::nullopt}, {"Ok", true, u"Okay dokay"_s},
        {"", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(AutocorrectBehavior::replacement(QString::fromUtf8(c.word), c.enabled, list), c.expected);
    }
}

// Gives each test its own settings file in a temporary folder, so a record written by one test
// can't reach another.
class AutocorrectPreferencesTest : public ::testing::Test {
protected:
    // Declared before the defaults, whose file path is built from it. Members are destroyed in
    // reverse order, so the folder also outlasts the object that uses the file.
    QTemporaryDir folder;
    Defaults defaults{folder.filePath(u"defaults.ini"_s)};
    const QString key = QString::fromLatin1(AutocorrectPreferences::storageKey);
};

TEST_F(AutocorrectPreferencesTest, WithoutARecordTheDefaultsApplyAndNothingIsWritten)
{
    AutocorrectPreferences preferences(defaults);

    EXPECT_TRUE(preferences.replaceTextAsYouType());
    EXPECT_TRUE(preferences.formatAssistantBeforePrinting());
    EXPECT_TRUE(preferences.alwaysAskBeforePrinting());
    // Stops the test on a wrong size, since first() and last() below need a list that is not
    // empty.
    ASSERT_EQ(preferences.replacements().size(), 29);
    EXPECT_EQ(preferences.replacements().first().replace, u"teh"_s);
    EXPECT_EQ(preferences.replacements().last().with, u"surprised"_s);
    // Reading the preferences must leave the key absent: the built-in pairs are supplied in memory
    // and reach the store when something is changed.
    EXPECT_FALSE(defaults.contains(key));
}

TEST_F(AutocorrectPreferencesTest, StoredPairsWinAndRemovedBuiltInsComeBackLast)
{
    {
        // The inner scope ends this object before the next one is made, so what the second one
        // shows has come through the stored record.
        AutocorrectPreferences preferences(defaults);
        QList<AutocorrectReplacement> list = preferences.replacements();
        list.removeIf([](const AutocorrectReplacement& pair) { return pair.replace == u"thier"; });
        list.first().with = u"THE"_s;
        list.append(pairs({{"Teh", "tee"}, {"wokr", "work"}}));
        preferences.setReplacements(list);
    }

    AutocorrectPreferences reloaded(defaults);

    const QStringList loaded = words(reloaded.replacements());
    // The count traced: 29 built-in pairs less "thier" plus two new ones makes 30 stored. Loading
    // drops "Teh", which repeats the earlier "teh" in another case, and adds the absent built-in
    // "thier" at the end, which makes 30 again.
    EXPECT_EQ(loaded.size(), 30);
    EXPECT_EQ(loaded.first(), u"teh>THE"_s);
    EXPECT_FALSE(loaded.contains(u"Teh>tee"_s));
    EXPECT_EQ(loaded[loaded.size() - 2], u"wokr>work"_s);
    EXPECT_EQ(loaded.last(), u"thier>their"_s);
    // The lower-case word takes the stored "THE" unchanged, so the writer's own pair wins over the
    // built-in one.
    EXPECT_EQ(AutocorrectBehavior::replacement(u"teh"_s, true, reloaded.replacements()), u"THE"_s);
}

TEST_F(AutocorrectPreferencesTest, TheRecordIsCompactJsonWithIdsThatSurviveAReload)
{
    AutocorrectPreferences preferences(defaults);
    // Changing one switch writes the whole record, with the replacements and the other switches in
    // it, as the checks on its start and end show.
    preferences.setAlwaysAskBeforePrinting(false);

    // A missing record becomes empty bytes, so the expectations below fail in the ordinary way and
    // no empty optional is read.
    const QByteArray bytes = defaults.dataValue(key).value_or(QByteArray());
    EXPECT_TRUE(bytes.startsWith(R"({"replaceTextAsYouType":true,"replacements":[{"id":")"));
    EXPECT_TRUE(bytes.endsWith(R"(],"formatAssistantBeforePrinting":true,"alwaysAskBeforePrinting":false})"));
    EXPECT_FALSE(bytes.contains(' ') && bytes.contains(": "));
    AutocorrectPreferences reloaded(defaults);
    EXPECT_EQ(reloaded.replacements(), preferences.replacements());
    EXPECT_FALSE(reloaded.alwaysAskBeforePrinting());
}

TEST_F(AutocorrectPreferencesTest, ABlankPairStaysInMemoryButIsNotWrittenUntilItHoldsText)
{
    AutocorrectPreferences preferences(defaults);
    // The new pair goes to the end of the list, which is why last() below reaches it, and the
    // returned id is how the record is searched for it.
    const QUuid id = preferences.addReplacement();
    QList<AutocorrectReplacement> list = preferences.replacements();
    // Space, tab and no-break space together still count as blank. Both sides are now without
    // text, which is what keeps the pair out of the record.
    list.last().replace = u" \t\u00A0"_s;
    preferences.setReplacements(list);

    EXPECT_EQ(preferences.replacements().size(), 30);
    // Ids are stored in upper case without braces, so the search has to use that form. In any
    // other form this check would pass even if the pair had been written.
    EXPECT_FALSE(defaults.dataValue(key)->contains(id.toString(QUuid::WithoutBraces).toUpper().toUtf8()));

    // Text on one side is enough for the pair to be stored; its left side is still blank here.
    list.last().with = u"x"_s;
    preferences.setReplacements(list);
    EXPECT_TRUE(defaults.dataValue(key)->contains(id.toString(QUuid::WithoutBraces).toUpper().toUtf8()));

    preferences.removeReplacement(id);
    EXPECT_EQ(preferences.replacements().size(), 29);
    EXPECT_FALSE(defaults.dataValue(key)->contains(id.toString(QUuid::WithoutBraces).toUpper().toUtf8()));
}

TEST_F(AutocorrectPreferencesTest, ARecordOfAnotherShapeIsIgnoredWhole)
{
    const QByteArray pair = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","replace":"teh","with":"THE"})";
    // One fault to a record: a missing last key, an id too short to be a UUID, a string where a
    // boolean belongs, and text that is not JSON. The first three also carry values unlike the
    // defaults, so a reader that kept the good parts of a bad record would be caught.
    const QByteArray records[] = {
        R"({"replaceTextAsYouType":false,"replacements":[)" + pair + R"(],"formatAssistantBeforePrinting":false})",
        R"({"replaceTextAsYouType":false,"replacements":[{"id":"6F9619FF","replace":"teh","with":"THE"}],)"
        R"("formatAssistantBeforePrinting":false,"alwaysAskBeforePrinting":false})",
        R"({"replaceTextAsYouType":"no","replacements":[)" + pair
            + R"(],"formatAssistantBeforePrinting":false,"alwaysAskBeforePrinting":false})",
        "not json",
    };
    for (const QByteArray& record : records) {
        SCOPED_TRACE(record.toStdString());
        // Written straight to the store, since the preferences object would not produce such
        // records itself.
        defaults.setData(key, record);

        AutocorrectPreferences preferences(defaults);

        EXPECT_TRUE(preferences.replaceTextAsYouType());
        EXPECT_TRUE(preferences.formatAssistantBeforePrinting());
        // "the" is the built-in replacement; "THE" would mean that the pair of the rejected record
        // had been taken.
        EXPECT_EQ(preferences.replacements().first().with, u"the"_s);
    }
    // The same pair in a whole record is read, keys in any order.
    defaults.setData(key,
                     R"({"alwaysAskBeforePrinting":false,"replacements":[)" + pair
                         + R"(],"formatAssistantBeforePrinting":false,"replaceTextAsYouType":false})");
    AutocorrectPreferences preferences(defaults);
    EXPECT_FALSE(preferences.replaceTextAsYouType());
    // The id stands in upper case in the record and in lower case here. Both parse to the same
    // QUuid, so the comparison does not depend on letter case.
    EXPECT_EQ(preferences.replacements().first().id, QUuid(u"6f9619ff-8b86-d011-b42d-00c04fc964ff"_s));
    EXPECT_EQ(preferences.replacements().first().with, u"THE"_s);
}

namespace {

// Plays keys: "\n" Return; anything else typed as it stands.
void play(Harness& editor, const QString& keys)
{
    // Characters go in one at a time because a correction hangs on the single character that
    // finishes a word. The loop steps by UTF-16 unit, so keys should stay within characters of one
    // unit.
    for (QChar c : keys) {
        if (c == u'\n')
            editor.key(Qt::Key_Return);
        else
            editor.type(QString(c));
    }
}

} // namespace

TEST(AutocorrectTyping, FinishedWordsAreCorrectedInProseOnly)
{
    // The expected text shows the editor's other typing rules as well. Scene headings and cues
    // turn typed letters into capitals but keep the misspelling, as in "TEH". In the Return case
    // "teh" is corrected before the split, and the "h" typed into the new action becomes "H".
    const struct {
        const char* name;
        QList<ScreenplayElement> start;
        const char* keys;
        const char* expected;
    } cases[] = {
        {"a space after teh in action", elements({{"action", "He saw"}}), " teh ", "action: He saw the "},
        {"a capital stays a capital", elements({{"action", "He saw."}}), " Teh ", "action: He saw. The "},
        {"an opening bracket ends the word", elements({{"action", "He saw"}}), " (teh ", "action: He saw (the "},
        {"a comma finishes the word too", elements({{"action", "He saw"}}), " teh,", "action: He saw the,"},
        {"a letter after it does not", elements({{"action", "He saw"}}), " tehx", "action: He saw tehx"},
        {"a scene heading is left alone", elements({{"scene", "INT. HOUSE"}}), " teh ", "scene: INT. HOUSE TEH "},
        {"a cue is left alone", elements({{"action", "x"}, {"character", "teh"}}), " ", "action: x\ncharacter: TEH "},
        {"Return at the end of a dialogue corrects, then splits",
         elements({{"character", "MARA"}, {"dialogue", "I saw teh"}}), "\nhe runs.",
         "character: MARA\ndialogue: I saw the\naction: He runs."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor for each case, so neither text nor caret position carries over.
        Harness editor(c.start);
        editor.caretAtEnd();

        play(editor, QString::fromUtf8(c.keys));
        editor.settle();

        EXPECT_EQ(describe(editor.document.elements()).toStdString(), std::string(c.expected));
    }
}

TEST(AutocorrectTyping, ASelectionOrTheSwitchOffLeavesTheWord)
{
    Harness editor(elements({{"action", "He saw teh dog"}}));
    // Selects " dog", the four characters from offset 10, right after "teh". The typed space
    // replaces them, and although it stands where it would finish the word, replacing a selection
    // does not correct.
    editor.view().setSelectedRange({10, 4});
    editor.type(u" "_s);
    editor.settle();
    EXPECT_EQ(describe(editor.document.elements()).toStdString(), "action: He saw teh ");

    // The switch acts on the editor already open. The caret then stands at the end with nothing
    // selected, so the switch alone explains why the second "teh" stays.
    editor.autocorrect.setReplaceTextAsYouType(false);
    editor.caretAtEnd();
    editor.type(u"teh "_s);
    editor.settle();
    EXPECT_EQ(describe(editor.document.elements()).toStdString(), "action: He saw teh teh ");
}

TEST(AutocorrectTyping, StraightQuotesAreTypedCurly)
{
    Harness editor(elements({{"character", "MARA"}, {"dialogue", ""}}));
    editor.caretAtEnd();

    // The direction follows from what stands before the mark: at the start of the empty dialogue
    // the double quote opens, after the comma it closes, and between "she" and "s" the single
    // quote becomes an apostrophe.
    editor.type(u"\"Hi,\" she's here."_s);
    editor.settle();

    EXPECT_EQ(describe(editor.document.elements()).toStdString(),
              "character: MARA\ndialogue: \u201CHi,\u201D she\u2019s here.");
}
