// When an edit made against lines the window drew some changes ago can be written at the live heads: only
// when nobody touched the lines it changes nor, when it adds or takes away lines, moved the lines on either
// side of them.

#include "shared/engine/NativeLiveEdit.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Lines are matched between the drawn and the live list by `id`, so a case that adds a line has to
// bring an id not in 1 to 5.
ScreenplayElement drawnLine(qint64 id, const QString& text)
{
    return ScreenplayElement(id, u"action"_s, text);
}

// The lines the window drew: ids 1 to 5.
ScreenplayElementList drawnLines()
{
    ScreenplayElementList lines;
    for (qint64 id = 1; id <= 5; ++id)
        lines.append(drawnLine(id, u"Line %1."_s.arg(id)));
    return lines;
}

// The live lines as they stand before anyone else has touched them: same ids, texts and order.
// Each case starts from this and lets `meanwhile` alter it.
QList<NativeVisibleElement> asShown(const ScreenplayElementList& lines)
{
    QList<NativeVisibleElement> elements;
    for (const ScreenplayElement& element : lines)
        elements.append(NativeVisibleElement{element, false, {}});
    return elements;
}

// Each case begins with the same five lines on both sides. `edit` turns a copy of the drawn lines
// into what the writer wants, `meanwhile` changes the live lines on its own, and the check weighs
// the drawn lines, the edited lines and the live lines together. Retyping is tried against changes
// around its line, adding a line against changes at the place where it would go.
TEST(LiveEdit, AnEditIsWrittenAtTheLiveHeadsOnlyWhereNobodyTouchedWhatItTouches)
{
    using Lines = ScreenplayElementList;
    // What the writer did to the drawn lines.
    const std::function<Lines(Lines)> retypeThird = [](Lines lines) {
        lines[2].setText(u"Line 3, retyped."_s);
        return lines;
    };
    // Retypes and adds at once: id 3 keeps "Line" and id 900 takes " 3." between ids 3 and 4.
    // Because a line is added, its neighbours count here, which they don't for `retypeThird`.
    const std::function<Lines(Lines)> splitThird = [](Lines lines) {
        lines[2].setText(u"Line"_s);
        lines.insert(3, drawnLine(900, u" 3."_s));
        return lines;
    };
    // The new line has a neighbour only above it, id 5, so the end of the script is its other
    // side.
    const std::function<Lines(Lines)> appendAtEnd = [](Lines lines) {
        lines.append(drawnLine(900, u"A new last line."_s));
        return lines;
    };
    const std::function<Lines(Lines)> retypeLast = [](Lines lines) {
        lines[4].setText(u"Line 5, retyped."_s);
        return lines;
    };
    // The mirror of `appendAtEnd`: the only neighbour is id 1, below the new line.
    const std::function<Lines(Lines)> prependAtStart = [](Lines lines) {
        lines.insert(0, drawnLine(900, u"A new first line."_s));
        return lines;
    };
    const std::function<Lines(Lines)> retypeFirst = [](Lines lines) {
        lines[0].setText(u"INT. HOUSE - DAY"_s);
        return lines;
    };
    struct Case {
        const char* name;
        std::function<Lines(Lines)> edit;
        std::function<void(QList<NativeVisibleElement>&)> meanwhile; // what others did to the live lines
        bool applies;
    };
    // Id 900 is the writer's new line and id 700 is the others', so a refusal can't come from two
    // new lines sharing an id.
    const Case cases[] = {
        {"nothing else changed", retypeThird, [](auto&) {}, true},
        {"another line retyped", retypeThird, [](auto& live) { live[4].element.setText(u"Theirs."_s); }, true},
        {"a neighbour retyped", retypeThird, [](auto& live) { live[1].element.setText(u"Theirs."_s); }, true},
        {"lines added above", retypeThird,
         [](auto& live) {
             live.insert(0, {drawnLine(700, u"Theirs."_s), false, {}});
         },
         true},
        {"a line taken away above", retypeThird, [](auto& live) { live.removeAt(0); }, true},
        {"the changed line retyped", retypeThird, [](auto& live) { live[2].element.setText(u"Line 3!"_s); }, false},
        {"the changed line taken away", retypeThird, [](auto& live) { live.removeAt(2); }, false},
        // Retyped text goes into its line by the line's id, wherever the line now stands.
        {"a neighbour taken away", retypeThird, [](auto& live) { live.removeAt(3); }, true},
        {"a line put in beside it", retypeThird,
         [](auto& live) {
             live.insert(2, {drawnLine(700, u"Theirs."_s), false, {}});
         },
         true},
        {"the last line retyped after lines added below it", retypeLast,
         [](auto& live) {
             live.append({drawnLine(700, u"Theirs."_s), false, {}});
         },
         true},
        {"the changed line twice in the live lines", retypeThird,
         [](auto& live) {
             // The copy has the drawn text too, so the refusal comes from id 3 being found twice,
             // not from changed text.
             live.append({drawnLine(3, u"Line 3."_s), false, {}});
         },
         false},
        {"the changed line has versions", retypeThird,
         [](auto& live) {
             // The line's own text is still as drawn; the versions alone are enough to refuse the
             // edit.
             live[2].versions = {{u"a"_s, u"x"_s}, {u"b"_s, u"y"_s}};
         },
         false},
        {"the changed line was restored", retypeThird, [](auto& live) { live[2].restored = true; }, false},
        {"a split with nothing else changed", splitThird, [](auto&) {}, true},
        {"a split beside a line put in", splitThird,
         [](auto& live) {
             // Id 700 lands between ids 3 and 4, exactly where the split would put id 900.
             live.insert(3, {drawnLine(700, u"Theirs."_s), false, {}});
         },
         false},
        {"a new last line", appendAtEnd, [](auto& live) { live[0].element.setText(u"Theirs."_s); }, true},
        {"a new last line after theirs", appendAtEnd,
         [](auto& live) {
             live.append({drawnLine(700, u"Theirs."_s), false, {}});
         },
         false},
        {"the first line", retypeFirst, [](auto& live) { live[3].element.setText(u"Theirs."_s); }, true},
        {"the first line below theirs", retypeFirst,
         [](auto& live) {
             live.insert(0, {drawnLine(700, u"Theirs."_s), false, {}});
         },
         true},
        {"a new first line below theirs", prependAtStart,
         [](auto& live) {
             live.insert(0, {drawnLine(700, u"Theirs."_s), false, {}});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Lines before = drawnLines();
        QList<NativeVisibleElement> live = asShown(before);
        c.meanwhile(live);

        // `edit` takes its lines by value, so `before` is still the drawn list when it is
        // compared.
        EXPECT_EQ(NativeLiveEdit::applies(before, c.edit(before), live), c.applies);
    }
}

// The live lines equal the drawn ones in both checks, so only the shadow map can decide. Its key
// is a line id, not an index: 3 is the retyped line, at index 2, and 4 is its untouched neighbour,
// whose shadow doesn't matter.
TEST(LiveEdit, ALineWithATextShadowIsNeverCarried)
{
    const ScreenplayElementList before = drawnLines();
    ScreenplayElementList after = before;
    after[2].setText(u"Line 3, retyped."_s);
    const QMap<qint64, NativeTextShadow> shadows{{3, NativeTextShadow{}}};
    const QMap<qint64, NativeTextShadow> elsewhere{{4, NativeTextShadow{}}};

    EXPECT_FALSE(NativeLiveEdit::applies(before, after, asShown(before), shadows));
    EXPECT_TRUE(NativeLiveEdit::applies(before, after, asShown(before), elsewhere));
}

} // namespace
