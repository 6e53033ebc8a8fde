// Spell checking against the system's American English dictionary (hunspell-en-us), learning and
// ignoring words, and quote substitution.
#include "textservices/QuoteSubstitution.h"
#include "textservices/SpellChecker.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

class SpellCheckerTest : public ::testing::Test {
protected:
    std::unique_ptr<SpellChecker> checker()
    {
        return std::make_unique<SpellChecker>(u"en_US"_s, SpellChecker::systemDictionaryFolders(), learnedPath());
    }
    // Nothing in the fixture creates the Spelling folder, so a checker that learns a word has to
    // make it before it can write the file.
    QString learnedPath() const { return m_folder.filePath(u"Spelling/LearnedWords.txt"_s); }

    QTemporaryDir m_folder;
};

TEST_F(SpellCheckerTest, FlagsMisspeltWordsOnlyWithTheirOffsets)
{
    auto spelling = checker();
    ASSERT_TRUE(spelling->isAvailable());
    // Beside the two misspelt words stand the forms that must pass: a number, contractions with a
    // curly and a straight apostrophe, a name in capitals, and words mixed with digits.
    const QString text = u"He took teh 42 keys, didn\u2019t he? Don't wrry. MARA (30s) flies a B52."_s;
    const QList<MisspelledWord> words = spelling->misspelledWords(text);
    // Asserted, since the lines below index both entries.
    ASSERT_EQ(words.size(), 2);
    // The offsets count from the start of the whole text: "teh" begins at 8 with length 3, so mid
    // gives back exactly that word.
    EXPECT_EQ(text.mid(words[0].start, words[0].length), u"teh"_s);
    EXPECT_EQ(text.mid(words[1].start, words[1].length), u"wrry"_s);
    EXPECT_TRUE(spelling->suggestions(u"teh"_s).contains(u"the"_s));
    EXPECT_TRUE(spelling->misspelledWords(u""_s).isEmpty());
}

TEST_F(SpellCheckerTest, EMailAndWebAddressesAreNotSpelledButTheWordsAroundThemAre)
{
    auto spelling = checker();
    ASSERT_TRUE(spelling->isAvailable());
    const struct {
        QString text;
        QStringList flagged;
    } cases[] = {
        {u"Write to mara.kovalenko@lighthousepictures.example soon"_s, {}},
        {u"Agent: jdoe@qwmail.example, teh agency"_s, {u"teh"_s}},
        {u"See https://quirewellpix.example/scrpt and www.harbourfilmz.example"_s, {}},
        {u"HTTP://CAPITALZ.EXAMPLE/PAGEZ"_s, {}},
        // An "@" on its own is no address.
        {u"meet @ noon wrry"_s, {u"wrry"_s}},
    };
    // Comparing whole lists checks the order and the count too: "jdoe" or "scrpt" flagged from
    // inside an address would fail, and so would a "teh" missed after one.
    for (const auto& each : cases) {
        QStringList flagged;
        for (const MisspelledWord& word : spelling->misspelledWords(each.text))
            flagged.append(each.text.mid(word.start, word.length));
        EXPECT_EQ(flagged, each.flagged) << each.text.toStdString();
    }
}

TEST_F(SpellCheckerTest, LearnedWordsPersistPrivatelyAndIgnoredOnesLastTheSession)
{
    {
        // This checker ends with the block, before the second is made, so the second can know the
        // learned word only from the file.
        auto spelling = checker();
        ASSERT_FALSE(spelling->isCorrect(u"Quirewellian"_s));
        const quint64 generation = spelling->generation();
        spelling->learn(u"Quirewellian"_s);
        EXPECT_TRUE(spelling->isCorrect(u"Quirewellian"_s));
        EXPECT_GT(spelling->generation(), generation);
        spelling->ignore(u"zorbly"_s);
        EXPECT_TRUE(spelling->isCorrect(u"zorbly"_s));
    }
    namespace fs = std::filesystem;
    // An exact match: any permission for the group or for others fails, and so does a missing
    // file.
    EXPECT_EQ(fs::status(learnedPath().toStdString()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    auto again = checker();
    EXPECT_TRUE(again->isCorrect(u"Quirewellian"_s));
    // This also shows that the dictionary lacks the word, so it passed above only because it was
    // ignored.
    EXPECT_FALSE(again->isCorrect(u"zorbly"_s));
}

TEST_F(SpellCheckerTest, WithoutADictionaryNothingIsFlagged)
{
    // The test's folder is empty, so no dictionary is found whatever the system has installed.
    SpellChecker none(u"xx_NONE"_s, {m_folder.path()}, {});
    EXPECT_FALSE(none.isAvailable());
    EXPECT_TRUE(none.misspelledWords(u"teh wrry"_s).isEmpty());
}

// The dictionary a locale's writer is given among those installed (a dictionary is its .aff and .dic).
TEST(SpellCheckerLanguageTest, TheLocalesOwnElseItsLanguageElseEnglishAndTheCLocaleIsEnglish)
{
    struct Case {
        const char* locale;
        QStringList installed;
        QString expected;
    };
    // "en_AU" takes en_US when en_GB is there too, and en_GB when it is alone. "de_AT" takes de_DE
    // before any English, while "fr_FR" with only de_DE gets an empty name rather than another
    // language.
    const QList<Case> cases = {
        {"C", {u"de_DE"_s, u"en_US"_s}, u"en_US"_s},
        {"C", {u"en_GB"_s}, u"en_GB"_s},
        {"C", {u"de_DE"_s}, u""_s},
        {"C", {}, u""_s},
        {"en_GB", {u"en_GB"_s, u"en_US"_s}, u"en_GB"_s},
        {"en_AU", {u"en_GB"_s, u"en_US"_s}, u"en_US"_s},
        {"en_AU", {u"en_GB"_s}, u"en_GB"_s},
        {"de_AT", {u"de_DE"_s, u"en_US"_s}, u"de_DE"_s},
        {"de_AT", {u"de_AT"_s, u"de_DE"_s}, u"de_AT"_s},
        {"fr_FR", {u"en_US"_s}, u"en_US"_s},
        {"fr_FR", {u"de_DE"_s}, u""_s},
    };
    for (const Case& each : cases) {
        // A new folder for each case, so dictionaries of an earlier case are not found again.
        QTemporaryDir folder;
        for (const QString& name : each.installed)
            for (const char* extension : {".aff", ".dic"}) {
                // Empty files are enough, because the choice goes by which files exist and not by
                // what they hold.
                QFile file(folder.filePath(name + QLatin1StringView(extension)));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }

        const QString picked = SpellChecker::language(QLocale(QString::fromLatin1(each.locale)), {folder.path()});

        EXPECT_EQ(picked, each.expected) << each.locale << " with " << each.installed.join(u' ').toStdString();
    }
}

TEST(SpellCheckerLanguageTest, ADictionaryWithoutItsWordListIsNotInstalled)
{
    QTemporaryDir folder;
    QFile half(folder.filePath(u"en_US.aff"_s));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.close();
    QTemporaryDir other;
    for (const char* name : {"en_GB.aff", "en_GB.dic"}) {
        QFile file(other.filePath(QLatin1StringView(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Were the lone .aff counted, en_US would be picked, as English prefers it. Getting en_GB also
    // shows that the search goes on to the second folder.
    EXPECT_EQ(SpellChecker::language(QLocale::c(), {folder.path(), other.path()}), u"en_GB"_s);
}

// Without a locale (LANG unset) the writer is checked against the system's English dictionary; where there
// is none, the checker says it lacks one, which a checker made with none on purpose does not.
TEST_F(SpellCheckerTest, UnderTheCLocaleTheSystemsEnglishDictionaryChecks)
{
    const QString language = SpellChecker::language(QLocale::c(), SpellChecker::systemDictionaryFolders());
    SpellChecker underC(language, SpellChecker::systemDictionaryFolders(), learnedPath());
    // Asked for a language but given a folder without one, unlike the default-made checker below,
    // which never wanted a dictionary. Both flag nothing; only lacksDictionary tells them apart.
    SpellChecker noEnglish(SpellChecker::language(QLocale::c(), {m_folder.path()}), {m_folder.path()}, {});
    const SpellChecker none;

    ASSERT_TRUE(underC.isAvailable()) << "picked " << language.toStdString();
    EXPECT_TRUE(language.startsWith(u"en_"_s)) << language.toStdString();
    EXPECT_EQ(underC.misspelledWords(u"teh house"_s), (QList<MisspelledWord>{{0, 3}}));
    EXPECT_FALSE(underC.lacksDictionary());
    EXPECT_FALSE(noEnglish.isAvailable());
    EXPECT_TRUE(noEnglish.lacksDictionary());
    EXPECT_FALSE(none.lacksDictionary());
}

TEST(QuoteSubstitutionTest, OpensAfterSpacesAndOpenersAndClosesElsewhere)
{
    // Each case is the typed character, the text before it and the character expected. A single
    // quote after "don" becomes the closing form, which is also the apostrophe; one straight after
    // an opening double quote opens a nested quotation; a character that is no quote comes back
    // unchanged.
    const std::tuple<QChar, QString, QChar> cases[] = {
        {u'"', u""_s, u'\u201C'},           {u'"', u"Hi"_s, u'\u201D'},         {u'"', u"say "_s, u'\u201C'},
        {u'"', u"("_s, u'\u201C'},          {u'\'', u"don"_s, u'\u2019'},       {u'\'', u"\u201C"_s, u'\u2018'},
        {u'\'', u"rock and "_s, u'\u2018'}, {u'"', u"end.\u2014"_s, u'\u201C'}, {u'x', u""_s, u'x'},
    };
    for (const auto& [typed, before, expected] : cases)
        EXPECT_EQ(QuoteSubstitution::substitute(typed, before), expected) << before.toStdString();
}

} // namespace
