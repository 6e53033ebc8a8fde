// Counted texts in English plural forms, through the translation the test main installs as the application does.
#include "platform/IcuRelativeDate.h"
#include "platform/PluralText.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(PluralText, EveryCountedTextHasASingularAndAPlural)
{
    // The translation is already installed when this runs, so this call has to report success
    // without replacing it.
    ASSERT_TRUE(PluralText::installEnglishPlurals()) << "a second install keeps the first";
    const struct {
        const char* source;
        QString zero, one, two;
    } cases[] = {
        {"%n scene(s)", u"0 scenes"_s, u"1 scene"_s, u"2 scenes"_s},
        {"%n page(s)", u"0 pages"_s, u"1 page"_s, u"2 pages"_s},
        {"%n word(s)", u"0 words"_s, u"1 word"_s, u"2 words"_s},
        {"%n minute(s)", u"0 minutes"_s, u"1 minute"_s, u"2 minutes"_s},
        {"%n element(s)", u"0 elements"_s, u"1 element"_s, u"2 elements"_s},
        {"%n note(s)", u"0 notes"_s, u"1 note"_s, u"2 notes"_s},
        {"page(s)", u"pages"_s, u"page"_s, u"pages"_s},
        {"word(s)", u"words"_s, u"word"_s, u"words"_s},
        {"minute(s)", u"minutes"_s, u"minute"_s, u"minutes"_s},
    };
    // Zero takes the plural in English, so only the middle column differs in form. The sources
    // without %n give just the word, for places where the number is shown apart from it.
    for (const auto& test : cases) {
        EXPECT_EQ(PluralText::count(test.source, 0), test.zero) << test.source;
        EXPECT_EQ(PluralText::count(test.source, 1), test.one) << test.source;
        EXPECT_EQ(PluralText::count(test.source, 2), test.two) << test.source;
    }
    // Counts are shown without grouping, as they were before they had a singular.
    EXPECT_EQ(PluralText::count("%n word(s)", 3400), u"3400 words"_s);
    // The singular is for exactly 1, not for numbers that end in 1 as in some other languages.
    EXPECT_EQ(PluralText::count("%n word(s)", 21), u"21 words"_s);
}

TEST(PluralText, RelativeDatesInTheCLocaleUseEnglishPluralRules)
{
    // The C locale names no language whose plural rules could be used, so it is mapped to an
    // English one; other locales keep their own name.
    EXPECT_EQ(IcuRelativeDate::localeName(QLocale::c()), "en_US_POSIX");
    EXPECT_EQ(IcuRelativeDate::localeName(QLocale(QLocale::German, QLocale::Germany)), "de_DE");
    const QDateTime now = QDateTime::fromString(u"2026-03-01T12:00:00Z"_s, Qt::ISODate);
    // describe() takes no locale, so the test changes the process-wide default. The checks that
    // follow don't leave the test when they fail, so the default is always set again at the end
    // and later tests don't run in the C locale.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(IcuRelativeDate::describe(now.addSecs(-60), now), u"1 minute ago"_s);
    EXPECT_EQ(IcuRelativeDate::describe(now.addSecs(-120), now), u"2 minutes ago"_s);
    QLocale::setDefault(QLocale::system());
}

} // namespace
