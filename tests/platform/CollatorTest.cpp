/*
 * Checks the ordering of titles: digit runs compare as numbers, accents count, and case counts
 * only when asked for. The collator is used both through compare() and directly as a sort
 * predicate, and one test builds it while the default locale is C.
 */
#include "platform/Collator.h"

#include "QtPrinters.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

TEST(Collator, ComparesDigitRunsByValueIgnoringCase)
{
    const Collator collator(Qt::CaseInsensitive, "en");
    const struct {
        QString a;
        QString b;
        // The exact result expected, not just its sign. "Scene 2" gives -1 against "Scene 10"
        // because 2 is less than 10, though the character "2" sorts after "1".
        int order;
    } cases[] = {
        {QStringLiteral("Scene 2"), QStringLiteral("Scene 10"), -1},
        {QStringLiteral("file9.txt"), QStringLiteral("file10.txt"), -1},
        {QStringLiteral("Draft 100"), QStringLiteral("Draft 20"), 1},
        {QStringLiteral("apple"), QStringLiteral("Apple"), 0},
        {QStringLiteral("\uFF21"), QStringLiteral("a"), 0}, // full-width letters count as their plain form
        {QStringLiteral("resume"), QStringLiteral("r\u00E9sum\u00E9"), -1}, // accents still count
        {QStringLiteral("apple"), QStringLiteral("Banana"), -1},
        {QString(), QStringLiteral("a"), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(collator.compare(c.a, c.b), c.order) << c.a.toStdString() << " / " << c.b.toStdString();
        // Swapping the arguments must negate the result, and equal pairs stay 0; sorting relies on
        // this symmetry.
        EXPECT_EQ(collator.compare(c.b, c.a), -c.order) << c.b.toStdString() << " / " << c.a.toStdString();
    }
}

TEST(Collator, CaseSensitiveCollatorTellsCaseApart)
{
    const Collator collator(Qt::CaseSensitive, "en");

    EXPECT_NE(collator.compare(u"apple", u"Apple"), 0);
    EXPECT_LT(collator.compare(u"Scene 9", u"scene 10"), 0); // numbers still decide before case
    EXPECT_EQ(collator.caseSensitivity(), Qt::CaseSensitive);
}

TEST(Collator, SortsTitlesAsPeopleExpect)
{
    QStringList titles{QStringLiteral("Scene 10"), QStringLiteral("scene 2"),       QStringLiteral("Act 1"),
                       QStringLiteral("Scene 1"),  QStringLiteral("\u00C9pilogue"), QStringLiteral("Zebra")};

    // The collator itself serves as the less-than predicate.
    std::stable_sort(titles.begin(), titles.end(), Collator(Qt::CaseInsensitive, "en"));

    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Act 1"), QStringLiteral("\u00C9pilogue"), QStringLiteral("Scene 1"),
                           QStringLiteral("scene 2"), QStringLiteral("Scene 10"), QStringLiteral("Zebra")}));
}

TEST(Collator, CLocaleCollatesAsRootNotPosix)
{
    // Under LANG=C ICU's default is en_US_POSIX, which would put every capital before every small letter.
    const QLocale previous;
    // The default locale is process-wide, so it is changed only while the collator is built and
    // restored at once. The comparisons run after that, so they depend on what the collator took
    // at construction.
    QLocale::setDefault(QLocale::c());
    const Collator collator;
    QLocale::setDefault(previous);

    EXPECT_EQ(collator.compare(u"SCENE", u"scene"), 0);
    // By character code "Z" (90) comes before "a" (97), so this fails under POSIX ordering.
    EXPECT_GT(collator.compare(u"Zebra", u"apple"), 0);
    EXPECT_LT(collator.compare(u"Scene 2", u"Scene 10"), 0);
}
