/*
 * Builds the small scripts and texts that the layout tests share. The results depend on the
 * arguments alone, so a test can work out ids, texts and line counts beforehand.
 */
#include "LayoutTestSupport.h"

using namespace Qt::StringLiterals;

namespace LayoutTest {

QList<ScreenplayElement> elements(int count, const QString& type, qint64 firstId)
{
    QList<ScreenplayElement> list;
    for (int i = 0; i < count; ++i)
        list.append(ScreenplayElement(firstId + i, type, u"Line %1"_s.arg(firstId + i)));
    return list;
}

QString actionText(int lines)
{
    // Ten five-letter words and their spaces take 59 of a line's 60 characters; the next word starts a
    // new line.
    QStringList words;
    // For 3 lines this makes 30 words with 29 blanks between them, 179 characters.
    for (int i = 0; i < lines * 10; ++i)
        words.append(u"abcde"_s);
    return words.join(u' ');
}

QList<ScreenplayElement> sampleScene()
{
    // The ids 1 to 11 are taken, so elements that a test appends need higher ones.
    return {
        ScreenplayElement(1, u"scene"_s, u"INT. HARBOUR HOUSE - KITCHEN - NIGHT"_s),
        ScreenplayElement(2, u"action"_s, u"Rain on the window. Mara crosses the kitchen and stops at the door."_s),
        ScreenplayElement(3, u"character"_s, u"MARA"_s),
        ScreenplayElement(4, u"parenthetical"_s, u"(quietly, not looking up from the kettle)"_s),
        ScreenplayElement(5, u"dialogue"_s, u"Not yet. You said that last week, and the week before."_s),
        ScreenplayElement(6, u"transition"_s, u"CUT TO:"_s),
        ScreenplayElement(7, u"centered"_s, u"THE END"_s),
        ScreenplayElement(8, u"shot"_s, u"CLOSE ON THE KETTLE"_s),
        ScreenplayElement(9, u"lyrics"_s, u"Row the boat ashore"_s),
        ScreenplayElement(10, u"new-act"_s, u"ACT TWO"_s),
        ScreenplayElement(11, u"outline-2"_s, u"An outline point"_s),
    };
}

} // namespace LayoutTest
