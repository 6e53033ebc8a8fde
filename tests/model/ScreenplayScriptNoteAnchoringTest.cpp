/*
 * Checks the conversion between a note's anchor, which is an element id with an offset and a
 * length, and a range in the text of the whole script. The elements are laid end to end with one
 * position between neighbours, and both directions clamp what lies outside.
 */
#include "ModelTestSupport.h"

#include "model/ScreenplayElement.h"
#include "model/ScreenplayScriptNote.h"
#include "model/ScreenplayScriptNoteAnchoring.h"

namespace {

// The texts are 10 and 9 units long, so the second element starts at 11 and the script ends at 20.
const QList<ScreenplayElement> elements{ScreenplayElement(10, u"scene"_s, u"INT. HOUSE"_s),
                                        ScreenplayElement(11, u"action"_s, u"He waits."_s)};

ScreenplayScriptNote anchored(qint64 elementId, qint64 offset, qint64 length)
{
    ScreenplayScriptNote note;
    note.setId(u"n"_s);
    note.setElementId(elementId);
    note.setOffset(offset);
    note.setLength(length);
    return note;
}

} // namespace

TEST(ScreenplayScriptNoteAnchoring, GlobalRange)
{
    struct Case {
        ScreenplayScriptNote note;
        ScriptTextRange expected;
    };
    // Offset 50 is cut to 9, giving 11 + 9 = 20 with no length left. The unknown id 12 also lands
    // on the end of the script.
    const Case cases[] = {
        {anchored(11, 3, 5), {14, 5}}, {anchored(11, 50, 5), {20, 0}}, {anchored(10, 4, 100), {4, 6}},
        {anchored(12, 0, 1), {20, 0}}, {anchored(10, -3, -2), {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenplayScriptNoteAnchoring::globalRange(c.note, elements), c.expected);
    EXPECT_EQ(ScreenplayScriptNoteAnchoring::globalRange(anchored(1, 2, 3), {}), (ScriptTextRange{0, 0}));
}

TEST(ScreenplayScriptNoteAnchoring, NoteFromRange)
{
    struct Case {
        ScriptTextRange range;
        qint64 elementId, offset, length;
    };
    // Position 10 is the end of the first element, not the start of the second. A range that runs
    // on is cut at its element's end: from 8, two units remain.
    const Case cases[] = {
        {{14, 5}, 11, 3, 5}, {{10, 3}, 10, 10, 0}, {{11, 0}, 11, 0, 0}, {{40, 2}, 11, 9, 0}, {{8, 50}, 10, 8, 2},
    };
    for (const Case& c : cases) {
        const ScreenplayScriptNote note = ScreenplayScriptNoteAnchoring::note(anchored(1, 0, 0), c.range, elements);

        EXPECT_EQ(note.elementId(), c.elementId) << c.range.location;
        EXPECT_EQ(note.offset(), c.offset) << c.range.location;
        EXPECT_EQ(note.length(), c.length) << c.range.location;
        EXPECT_EQ(note.id(), u"n"_s);
    }
    // With no element to anchor to, the note comes back unchanged.
    EXPECT_EQ(ScreenplayScriptNoteAnchoring::note(anchored(1, 2, 3), {5, 5}, {}), anchored(1, 2, 3));
}

TEST(ScreenplayScriptNoteAnchoring, CountsUtf16UnitsAndUsesFirstOfRepeatedIds)
{
    // The emoji takes two UTF-16 units, so the first text is 3 long and the next element starts at
    // 4.
    const QList<ScreenplayElement> emoji{ScreenplayElement(1, u"action"_s, u"\U0001F600!"_s),
                                         ScreenplayElement(2, u"action"_s, u"x"_s),
                                         ScreenplayElement(2, u"action"_s, u"yy"_s)};

    EXPECT_EQ(ScreenplayScriptNoteAnchoring::globalRange(anchored(2, 0, 1), emoji), (ScriptTextRange{4, 1}));
    EXPECT_EQ(ScreenplayScriptNoteAnchoring::globalRange(anchored(1, 0, 9), emoji), (ScriptTextRange{0, 3}));
}
