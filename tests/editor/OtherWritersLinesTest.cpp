// Another writer's lines as the editor takes them from its document's change: the text shows them at once,
// only the stretch the change replaced is rewritten, and the writer's caret stays where it was among her
// words. A text that shows some other list than the one the change was made from is compared whole.

#include "EditorTestSupport.h"

#include "editor/ScreenplayTextView.h"

#include <QTextBlock>
#include <QTextDocument>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using EditorTest::Harness;

namespace {

QList<ScreenplayElement> harbourScene()
{
    return EditorTest::elements({{"sceneHeading", "INT. HARBOUR OFFICE - NIGHT"},
                                 {"action", "Rain on the windows."},
                                 {"character", "MARA"},
                                 {"dialogue", "They sailed at dawn."},
                                 {"action", "She folds the chart."},
                                 {"action", "The lamp gutters."}});
}

// The caret stands in the dialogue (id 4) after "They " when the other writer's change comes.
constexpr qint64 caretLine = 4;
constexpr qsizetype caretOffset = 5;

struct Case {
    const char* label;
    std::function<void(QList<ScreenplayElement>&)> change;
    qsizetype caretOffsetAfter; // in the caret's line, which keeps its id
};

ScreenplayElement line(qint64 id, const char* type, const char* text)
{
    return ScreenplayElement(id, QString::fromUtf8(type), QString::fromUtf8(text));
}

const Case cases[] = {
    {"ALineAboveGrows", [](auto& lines) { lines[1].setText(u"Rain on the windows, hard."_s); }, caretOffset},
    {"ALineAboveGoes", [](auto& lines) { lines.removeAt(1); }, caretOffset},
    {"ALineComesAbove", [](auto& lines) { lines.insert(2, line(40, "action", "A gull cries.")); }, caretOffset},
    {"TheFirstLineGoes", [](auto& lines) { lines.removeFirst(); }, caretOffset},
    {"ALineBelowChanges", [](auto& lines) { lines[4].setText(u"She tears the chart."_s); }, caretOffset},
    {"TheLastLineChanges", [](auto& lines) { lines[5].setText(u"The lamp goes out."_s); }, caretOffset},
    {"ALineComesAtTheEnd", [](auto& lines) { lines.append(line(41, "transition", "CUT TO:")); }, caretOffset},
    {"TheLastLineGoes", [](auto& lines) { lines.removeLast(); }, caretOffset},
    {"TheCaretsLineGrowsBehindTheCaret", [](auto& lines) { lines[3].setText(u"They sailed at dawn, all of them."_s); },
     caretOffset},
    {"TheCaretsLineGrowsBeforeTheCaret", [](auto& lines) { lines[3].setText(u"Oh, they sailed at dawn."_s); },
     caretOffset + 4},
    {"LinesAboveAndBelowChangeAtOnce",
     [](auto& lines) {
         lines[0].setText(u"EXT. HARBOUR - NIGHT"_s);
         lines[5].setText(u"The lamp goes out."_s);
     },
     caretOffset},
};

class OtherWritersLines : public testing::TestWithParam<Case> {};

} // namespace

TEST_P(OtherWritersLines, ShowTheChangesStretchAtOnceAndKeepTheCaretInItsWords)
{
    const Case& given = GetParam();
    Harness harness(harbourScene());
    harness.document.setShared(true);
    ScreenplayTextView& view = harness.view();
    harness.caretAt(caretLine, caretOffset);
    harness.settle();

    QList<ScreenplayElement> next = harbourScene();
    given.change(next);
    const ElementSplice stretch = ElementSplice::between(harness.document.elements(), ScreenplayElementList(next));
    // Every paragraph marked with its place: a paragraph the patch leaves alone keeps its mark.
    const auto blocks = [&view] {
        QList<QTextBlock> found;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
            found.append(block);
        return found;
    };
    const QList<QTextBlock> marked = blocks();
    for (qsizetype k = 0; k < marked.size(); ++k)
        QTextBlock(marked[k]).setUserState(int(100 + k));

    harness.document.showOtherWriters(next);

    // At once, before the editor follows the document on the next turn.
    const QList<QTextBlock> shown = blocks();
    ASSERT_EQ(shown.size(), next.size()) << given.label;
    for (qsizetype k = 0; k < next.size(); ++k)
        EXPECT_EQ(shown[k].text(), next[k].text()) << given.label << ": paragraph " << k;
    // The stretch is rewritten, with at most the paragraph on either side of it that its edges touch.
    for (qsizetype k = 0; k + 1 < stretch.prefix; ++k)
        EXPECT_EQ(shown[k].userState(), 100 + k) << given.label << ": paragraph " << k << " before the stretch";
    for (qsizetype k = 1; k < stretch.suffix; ++k)
        EXPECT_EQ(shown[next.size() - 1 - k].userState(), 100 + marked.size() - 1 - k)
            << given.label << ": paragraph " << k << " from the end, after the stretch";
    const std::optional<ScreenplayTextRange> caretsLine = view.rangeForElement(caretLine);
    ASSERT_TRUE(caretsLine) << given.label;
    EXPECT_EQ(view.selectedRange().location, caretsLine->location + given.caretOffsetAfter) << given.label;
    EXPECT_EQ(view.selectedRange().length, 0) << given.label;

    // The editor following the document afterwards changes nothing more.
    int edits = 0;
    QObject::connect(view.document(), &QTextDocument::contentsChange, &view, [&edits] { ++edits; });
    harness.settle();
    EXPECT_EQ(edits, 0) << given.label;
    EXPECT_EQ(describe(view.documentElements().toList()), describe(next)) << given.label;
}

INSTANTIATE_TEST_SUITE_P(Changes, OtherWritersLines, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

TEST(OtherWritersLines, AreComparedWholeWhenTheTextShowsAnotherListThanTheChangeWasMadeFrom)
{
    Harness harness(harbourScene());
    harness.document.setShared(true);
    ScreenplayTextView& view = harness.view();
    harness.caretAt(caretLine, caretOffset);
    harness.settle();

    // A change the editor has not followed yet (it follows on the next turn): the text still shows the
    // script as it was, not the list the other writer's change below is made from.
    QList<ScreenplayElement> moved = harbourScene();
    moved[0].setText(u"EXT. HARBOUR - DAY"_s);
    harness.document.setElements(moved);
    QList<ScreenplayElement> next = moved;
    next[5].setText(u"The lamp goes out."_s);
    harness.document.showOtherWriters(next);

    QStringList texts;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
        texts.append(block.text());
    EXPECT_EQ(texts.first(), u"EXT. HARBOUR - DAY"_s);
    EXPECT_EQ(texts.last(), u"The lamp goes out."_s);
    EXPECT_EQ(describe(view.documentElements().toList()), describe(next));
    const std::optional<ScreenplayTextRange> caretsLine = view.rangeForElement(caretLine);
    ASSERT_TRUE(caretsLine);
    EXPECT_EQ(view.selectedRange().location, caretsLine->location + caretOffset);
}
