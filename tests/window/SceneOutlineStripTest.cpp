// The scene outline strip: its chips, their widths, colours, menu and summary, and an analysis that
// lags behind the document.
#include "StripTestSupport.h"

#include "editor/ScreenplayTextView.h"
#include "navigator/NativeScreenplayAnalysis.h"
#include "navigator/ScreenplayAnalysisMemo.h"
#include "support/DocumentChangeCases.h"
#include "window/NativeSceneColorChoice.h"
#include "window/NativeSceneTimelineViewport.h"
#include "window/SceneColorPaletteView.h"
#include "window/SceneOutlineButton.h"
#include "window/SceneOutlineStrip.h"
#include "window/SceneSummaryPopover.h"
#include "window/SceneTimelineContainerView.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QCoreApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QUndoStack>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <numeric>

using namespace Qt::StringLiterals;
using Chip = NativeSceneOutlineButton::Coordinator;

namespace {

// Six elements with headings at positions 0, 2 and 3. The tests rely on the ids that follow from
// the order: the scenes are 1, 3 and 4, and their element ranges are 0 to 2, 2 to 3 and 3 to 6.
// The middle scene has an empty heading and no lines, which makes it the untitled case. A line
// added in the middle would shift these ids and ranges under many tests.
QList<ScreenplayElement> script()
{
    return StripTest::elements({{"scene", "INT. HALL - DAY"},
                                {"action", "Rain hammers the windows. Anna waits by the door, coat still on."},
                                {"scene", ""},
                                {"scene", "EXT. ROAD - NIGHT"},
                                {"action", "Headlights."},
                                {"action", "More headlights."}});
}

// A document, a session and a shown strip wired together as the tests need them. The strip is
// declared last, so it is destroyed first, before the document and session it was built on.
struct StripFixture {
    explicit StripFixture(QList<ScreenplayElement> elements = script(), int width = 900)
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Strip"_s);
        model.elements = elements;
        document.setInitialModel(model);
        strip = std::make_unique<SceneOutlineStrip>(document, session);
        strip->resize(width, SceneOutlineStrip::stripHeight);
        strip->show();
        // The strip doesn't analyse the script itself: it shows the scenes of the analysis handed
        // to it here. Tests that change the elements therefore have to hand over a new one when
        // they want the chips to follow.
        strip->setAnalysis(NativeScreenplayAnalysis::analyzeShared(document.model().elements));
    }
    Chip& chip(int index) const { return *strip->chips().at(index); }
    // Finds the palette by the kind of its menu action rather than by position, so other entries
    // can move around it. Returns nullptr if no action carries a widget, or if the first one that
    // does holds another kind of widget.
    SceneColorPaletteView* palette(QMenu& menu) const
    {
        for (QAction* action : menu.actions()) {
            if (auto* widgetAction = qobject_cast<QWidgetAction*>(action))
                return qobject_cast<SceneColorPaletteView*>(widgetAction->defaultWidget());
        }
        return nullptr;
    }
    // The room the chips share, which is less than the strip's width because the label column
    // takes its part first.
    double laneWidth() const { return strip->timeline()->container()->width(); }

    ScreenplayDocument document{ScreenplayDocumentServices{}};
    ScreenplayEditorSession session;
    std::unique_ptr<SceneOutlineStrip> strip;
};

// The seed is 0.0 and not 0: an int seed would make std::accumulate cut the sum down to a whole
// number at each step.
double total(const QList<double>& widths)
{
    return std::accumulate(widths.cbegin(), widths.cend(), 0.0);
}

} // namespace

TEST(SceneOutlineStrip, showsOneChipPerSceneFillingTheLane)
{
    StripFixture f;

    ASSERT_EQ(f.strip->chips().size(), 3);
    EXPECT_EQ(f.strip->countText(), u"3 scenes"_s);
    // The lane has no fixed width here, so it is held between bounds: most of the 900, but less
    // than what the label column leaves.
    EXPECT_GT(f.laneWidth(), 700);
    EXPECT_LT(f.laneWidth(), 900 - SceneOutlineStrip::labelColumnWidth);
    EXPECT_NEAR(total(f.strip->chipWidths()), f.laneWidth(), 1e-9);
    // In proportion to the scenes' weights.
    const QList<ScreenplayElement>& elements = f.document.model().elements;
    // The ranges are half open. Scene one is elements 0 and 1, and the third scene is elements 3,
    // 4 and 5.
    const double first = NativeScreenplayAnalysis::sceneTimelineWidth(elements, 0, 2);
    const double last = NativeScreenplayAnalysis::sceneTimelineWidth(elements, 3, 6);
    // The ratio is compared, not the widths, because stretching the chips to the lane multiplies
    // each weight by the same factor.
    EXPECT_NEAR(f.strip->chipWidths()[0] / f.strip->chipWidths()[2], first / last, 1e-9);
    // Buttons have whole-pixel widths while the chip widths are fractions, so this checks that
    // rounding neither loses nor adds a pixel across the lane.
    EXPECT_EQ(f.chip(0).button()->width() + f.chip(1).button()->width() + f.chip(2).button()->width(),
              int(f.laneWidth()));
}

TEST(SceneOutlineStrip, zoomsPastTheLaneAndScrolls)
{
    StripFixture f(script(), 400);

    f.strip->setTimelineZoom(2.5);

    EXPECT_GT(total(f.strip->chipWidths()), f.laneWidth());
    // The untitled scene weighs 128, so zoom 2.5 makes it 320. The value is exact because chips
    // that already pass the lane are not stretched to fit it.
    EXPECT_EQ(f.strip->chipWidths()[1], 2.5 * 128);
    EXPECT_GT(f.strip->timeline()->documentWidth(), f.laneWidth());
    // The slider counts in percent, so a zoom of 2.5 reads 250.
    EXPECT_EQ(f.strip->timeline()->container()->zoomSlider()->value(), 250);
}

TEST(SceneOutlineStrip, countsScenesInTheirPluralForm)
{
    // An action with no heading before it belongs to no scene, so this script gives no chip and a
    // count of zero, which takes the plural.
    StripFixture none(StripTest::elements({{"action", "Nothing."}}));
    StripFixture one(StripTest::elements({{"scene", "INT. HALL"}}));
    StripFixture two(StripTest::elements({{"scene", "INT. HALL"}, {"scene", "EXT. YARD"}}));

    EXPECT_EQ(none.strip->countText(), u"0 scenes"_s);
    EXPECT_TRUE(none.strip->chips().isEmpty());
    EXPECT_EQ(one.strip->countText(), u"1 scene"_s);
    EXPECT_EQ(two.strip->countText(), u"2 scenes"_s);
}

TEST(SceneOutlineStrip, namesAChipAfterItsScene)
{
    StripFixture f(StripTest::elements(
        {{"scene", "INT. A"}, {"scene", "INT. B"}, {"scene", "INT. C"}, {"scene", "   "}, {"scene", "INT. E"}}));

    // A heading of spaces counts as empty. The number is the scene's place counted from one, so
    // the chip at index 3 reads 4.
    const SceneOutlineButton& untitled = *f.chip(3).button();
    EXPECT_EQ(untitled.numberText(), u"4"_s);
    EXPECT_EQ(untitled.headingText(), u"Untitled scene"_s);
    EXPECT_EQ(untitled.toolTip(), u"Untitled scene"_s);
    EXPECT_EQ(untitled.accessibleName(), u"Scene 4: Untitled scene"_s);
    EXPECT_EQ(untitled.accessibleDescription(), u"Select the scene and show its summary. Use Show to go to it."_s);
    EXPECT_EQ(f.chip(0).button()->accessibleName(), u"Scene 1: INT. A"_s);
}

TEST(SceneOutlineStrip, tintsChipsWithTheirSceneColours)
{
    StripFixture f;
    // Colours are stored under the heading's element id, not the chip's index: 1 is the first chip
    // and 4 the third. No new analysis follows, so the strip has to pick up the change from the
    // document.
    f.document.settings().updateSceneColor(1, u"Blue"_s);
    f.document.settings().updateSceneColor(4, u"nonsense"_s);
    const QPalette palette = f.chip(0).button()->palette();
    // What a colour name looks like depends on the palette, so the expected colour is looked up
    // with the chip's own.
    const QColor blue = *NativeSceneColorChoice::colorFor(u"Blue"_s, palette);

    QColor faded = blue;
    faded.setAlphaF(0.42f);
    EXPECT_EQ(f.chip(0).button()->backgroundColor(), faded);
    EXPECT_EQ(f.chip(1).button()->backgroundColor(), palette.color(QPalette::Base)); // no colour: opaque
    // A stored text that names no colour falls back to the base colour but is still drawn at 0.42
    // opacity, which tells it apart from a scene with nothing stored.
    QColor fadedBase = palette.color(QPalette::Base);
    fadedBase.setAlphaF(0.42f);
    EXPECT_EQ(f.chip(2).button()->backgroundColor(), fadedBase); // a text that names no colour

    f.chip(0).button()->click();
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor selected = f.chip(0).button()->backgroundColor();
    // The selected chip lies 72 percent of the way from the accent to the scene's colour. With an
    // accent red of 0.2 and a scene red of 0.8 that is 0.2 + 0.6 × 0.72 = 0.632. The tolerance
    // leaves room for the rounding of colour channels.
    EXPECT_NEAR(selected.redF(), accent.redF() + (blue.redF() - accent.redF()) * 0.72, 0.002);
    EXPECT_NEAR(selected.blueF(), accent.blueF() + (blue.blueF() - accent.blueF()) * 0.72, 0.002);
    EXPECT_EQ(f.strip->selectedSceneID(), 1);

    // Selecting another chip has to give the first its plain tint back, so there is one
    // highlighted chip at a time.
    f.chip(1).button()->click();
    EXPECT_EQ(f.chip(0).button()->backgroundColor(), faded);
    EXPECT_EQ(f.strip->selectedSceneID(), 3);
}

TEST(SceneOutlineStrip, theColourMenuStoresAColourWithUndo)
{
    StripFixture f;
    // A QPointer turns null when the menu is deleted, so the test can look at it after an answer
    // without touching a dead object.
    QPointer<QMenu> menu = f.chip(2).makeMenu();
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_EQ(menu->actions()[0]->text(), u"Show"_s);
    EXPECT_EQ(menu->actions()[4]->text(), u"Hide Outline Editor"_s);
    menu->show();

    f.palette(*menu)->swatches()[8]->click(); // "Blue"
    // Lets posted events run before the check, which accepts a menu that is hidden as well as one
    // that is gone.
    QCoreApplication::processEvents();

    EXPECT_TRUE(!menu || !menu->isVisible());
    EXPECT_EQ(f.document.model().sceneColors(), (QMap<qint64, QString>{{4, u"Blue"_s}}));
    // The next menu marks the stored colour.
    QPointer<QMenu> next = f.chip(2).makeMenu();
    EXPECT_TRUE(f.palette(*next)->swatches()[8]->isChecked());

    // Choosing None removes the scene's entry from the map instead of storing the word.
    f.palette(*next)->swatches()[0]->click(); // "None" clears it
    EXPECT_TRUE(f.document.model().sceneColors().isEmpty());
    // Each choice is an undo step of its own: the first undo brings Blue back, the second returns
    // to no colour.
    f.document.undoStack()->undo();
    EXPECT_EQ(f.document.model().sceneColors().value(4), u"Blue"_s);
    f.document.undoStack()->undo();
    EXPECT_TRUE(f.document.model().sceneColors().isEmpty());
}

TEST(SceneOutlineStrip, aCustomColourComesFromTheColourPanel)
{
    StripFixture f;
    f.document.settings().updateSceneColor(1, u"#336699"_s);
    QPointer<QMenu> menu = f.chip(0).makeMenu(); // deleted with its chip
    // A custom colour matches no swatch, and None must stay unmarked too because the scene does
    // have a colour.
    for (QAbstractButton* swatch : f.palette(*menu)->swatches())
        EXPECT_FALSE(swatch->isChecked()) << swatch->toolTip().toStdString();

    // This one choice stores nothing by itself. It opens the colour panel, and the panel's changes
    // are what reach the document.
    f.chip(0).selectColor(u"Custom\u2026"_s);

    // The chips share one panel, so the chip that opened it last is the one whose scene it
    // colours.
    QColorDialog* panel = Chip::sharedColorPanel();
    EXPECT_EQ(f.chip(0).customColorPanel(), panel);
    EXPECT_EQ(panel->currentColor(), QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(f.document.model().sceneColors().value(1), u"#336699"_s); // nothing stored yet

    // A change is stored at once, while the panel is still open. The channels turn into two hex
    // digits each: 0.5 gives 80, 0.25 gives 40 and 1.0 gives FF.
    panel->setCurrentColor(QColor::fromRgbF(0.5f, 0.25f, 1.0f));
    EXPECT_EQ(f.document.model().sceneColors().value(1), u"#8040FF"_s);

    // Another chip takes the panel over; the first scene keeps its colour.
    f.chip(1).selectColor(u"Custom\u2026"_s);
    // The second chip's scene has id 3. If the first chip still listened to the panel, scene 1
    // would turn red here as well.
    panel->setCurrentColor(QColor(255, 0, 0));
    EXPECT_EQ(f.document.model().sceneColors(), (QMap<qint64, QString>{{1, u"#8040FF"_s}, {3, u"#FF0000"_s}}));

    // Each answer puts the panel away as the writer gives it: Escape, and OK after it is opened again.
    ASSERT_TRUE(panel->isVisible());
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    f.chip(0).selectColor(u"Custom\u2026"_s);
    ASSERT_TRUE(panel->isVisible());
    QAbstractButton* ok = nullptr;
    // Button texts can carry an ampersand that marks the shortcut letter, so it is taken out
    // before comparing. The text is a copy, and the button keeps its own.
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
        if (button->text().remove(u'&') == u"OK"_s)
            ok = button;
    ASSERT_NE(ok, nullptr);
    ok->click();
    EXPECT_FALSE(panel->isVisible());
    // The panel last held red for scene 3. Opening it for scene 1 and pressing OK must not carry
    // that red over.
    EXPECT_EQ(f.document.model().sceneColors().value(1), u"#8040FF"_s);
}

TEST(SceneOutlineStrip, coloursAreOffWhileTheScriptCannotBeEdited)
{
    StripFixture f;
    // A share in progress freezes the script, and scene colours are part of what the freeze
    // covers.
    f.document.freezes().setShareProgress(NativeShareProgress::sharing());

    QPointer<QMenu> menu = f.chip(0).makeMenu(); // deleted with its chip
    SceneColorPaletteView* palette = f.palette(*menu);
    palette->swatches()[3]->click();
    // The swatch click goes through the menu, while this call goes straight to the chip. Neither
    // may store a colour, so disabling the palette alone would not be enough.
    f.chip(0).selectColor(u"Red"_s);

    EXPECT_FALSE(palette->swatchesEnabled());
    EXPECT_TRUE(f.document.model().sceneColors().isEmpty());
}

TEST(SceneOutlineStrip, aClickOpensTheSceneSummary)
{
    StripFixture f;

    f.chip(0).button()->click();
    // Held by a QPointer because the next click is expected to delete this popover.
    QPointer<SceneSummaryPopover> first = f.chip(0).popover();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->headingText(), u"INT. HALL - DAY"_s);
    EXPECT_EQ(first->previewText(), u"Rain hammers the windows. Anna waits by the door, coat still on."_s);
    EXPECT_EQ(first->size(), QSize(240, 118));
    EXPECT_TRUE(first->isRevealed());

    // A second click replaces the summary; an untitled scene without a preview shows its heading alone.
    f.chip(0).button()->click();
    // The replaced popover has to be gone once the posted events have run, not merely hidden
    // behind the new one.
    QCoreApplication::processEvents();
    EXPECT_FALSE(first);
    f.chip(1).button()->click();
    SceneSummaryPopover* untitled = f.chip(1).popover();
    ASSERT_TRUE(untitled);
    EXPECT_EQ(untitled->headingText(), u"Untitled scene"_s);
    EXPECT_FALSE(untitled->previewShown());

    untitled->close();
    QCoreApplication::processEvents();
    // Closing the popover also makes the chip forget it, so popover() doesn't return one that is
    // gone.
    EXPECT_EQ(f.chip(1).popover(), nullptr);
}

TEST(SceneOutlineStrip, keepsEachChipWhileItsSceneStays)
{
    StripFixture f;
    // The address is kept to show that the chip is the same object later, not an equal one made
    // again.
    Chip* road = &f.chip(2);
    QList<ScreenplayElement> elements = f.document.model().elements;
    // Id 10 is not used by the script. Putting the scene first moves each other scene one place
    // on, so chips matched by position instead of by id would be swapped here.
    elements.insert(0, ScreenplayElement(10, u"scene"_s, u"EXT. PORCH"_s));

    f.document.replaceElements(elements);
    f.strip->setAnalysis(NativeScreenplayAnalysis::analyzeShared(elements));

    ASSERT_EQ(f.strip->chips().size(), 4);
    EXPECT_EQ(&f.chip(3), road);
    EXPECT_EQ(road->button()->numberText(), u"4"_s);
}

// A long script's analyses after a pause share most of their scenes with the last: the chips read as a
// strip made afresh from a whole analysis would show them, each chip kept.
TEST(SceneOutlineStrip, eachNewAnalysisOfALongScriptShowsAsAFreshStripDoes)
{
    // Scene n has its heading at position 2n with id 2n + 1 and its action right after it, so the
    // list has 400 elements.
    QList<ScreenplayElement> elements;
    for (int scene = 0; scene < 200; ++scene) {
        elements.append(ScreenplayElement(2 * scene + 1, u"scene"_s, u"INT. ROOM %1 - DAY"_s.arg(scene)));
        elements.append(ScreenplayElement(2 * scene + 2, u"action"_s, u"Rain."_s));
    }
    StripFixture f(elements);
    // One memo serves the whole test, since it can share scenes between analyses only if it saw
    // the earlier one.
    ScreenplayAnalysisMemo memo;
    f.strip->setAnalysis(memo.analyzeShared(elements));
    const QList<Chip*> kept = f.strip->chips();
    const auto texts = [](const SceneOutlineStrip& strip) {
        QStringList shown;
        for (Chip* chip : strip.chips())
            shown << chip->button()->numberText() + u' ' + chip->button()->headingText();
        return shown;
    };

    // The edits work on the list the previous ones left. Positions 300 and 100 are the headings of
    // rooms 150 and 50, and 0 and 398 are the first and last headings. None adds or removes a
    // heading, which is why the chips can be required to stay the same objects.
    const QList<std::pair<const char*, std::function<void()>>> edits{
        {"a letter in a heading", [&] { elements[300].setText(elements[300].text() + u"X"_s); }},
        {"a heading emptied", [&] { elements[100].setText(QString()); }},
        {"two headings far apart",
         [&] {
             elements[0].setText(u"EXT. ROOF - NIGHT"_s);
             elements[398].setText(u"EXT. YARD - DAWN"_s);
         }},
        {"an action put in before a heading",
         [&] { elements.insert(250, ScreenplayElement(999, u"action"_s, u"Thunder."_s)); }},
    };
    for (const auto& [name, edit] : edits) {
        edit();
        f.document.replaceElements(elements);
        f.strip->setAnalysis(memo.analyzeShared(elements));
        // The fixture analyses the whole list without the memo, so a wrong scene reused by the
        // memo shows up here as well as a chip the strip failed to renew.
        StripFixture fresh(elements);
        EXPECT_EQ(texts(*f.strip), texts(*fresh.strip)) << name;
        EXPECT_EQ(f.strip->chips(), kept) << name;
    }
}

TEST(SceneOutlineStrip, anAnalysisThatLagsBehindADeleteStaysWithinTheElements)
{
    StripFixture f;
    // The writer deletes the last scene faster than the analysis follows.
    QList<ScreenplayElement> shorter = f.document.model().elements.mid(0, 2);

    f.document.replaceElements(shorter);

    ASSERT_EQ(f.strip->chips().size(), 3); // still the old analysis
    // Chips whose scene has no elements left still get at least 128 and share in filling the lane,
    // so none collapses while the analysis catches up.
    for (double width : f.strip->chipWidths())
        EXPECT_GE(width, 128);
    EXPECT_NEAR(total(f.strip->chipWidths()), f.laneWidth(), 1e-9);

    f.strip->setAnalysis(NativeScreenplayAnalysis::analyzeShared(shorter));
    EXPECT_EQ(f.strip->chips().size(), 1);
}

TEST(SceneOutlineStrip, hideAsksTheWindowToHideTheStrip)
{
    StripFixture f;
    // Set first, so that the false expected below comes from the call and not from the session's
    // starting state.
    f.session.setShowsSceneStrip(true);
    QSignalSpy hidden(f.strip.get(), &SceneOutlineStrip::hideRequested);

    // Hiding does two things: it clears the session's flag and makes the strip send its signal
    // once.
    f.chip(1).hideOutlineEditor();

    EXPECT_FALSE(f.session.showsSceneStrip());
    EXPECT_EQ(hidden.size(), 1);
}

TEST(SceneOutlineStrip, showSelectsTheSceneAndMovesTheEditorThere)
{
    StripTest::EditorFixture editor(script());
    SceneOutlineStrip strip(editor.document, editor.session);
    strip.resize(900, SceneOutlineStrip::stripHeight);
    strip.setAnalysis(NativeScreenplayAnalysis::analyzeShared(editor.document.model().elements));
    // Starts the editor in the first scene, so that ending at element 4 proves it moved.
    editor.select(1);
    // The focus is dropped so the last check can tell that showing a scene doesn't take it back to
    // the text.
    editor.editor->textView()->clearFocus();

    strip.chips()[2]->showScene();
    editor.session.selectionDidChange();

    EXPECT_EQ(strip.selectedSceneID(), 4);
    EXPECT_EQ(editor.session.selectedElementID(), 4);
    EXPECT_FALSE(editor.editor->textView()->hasFocus());
}

TEST(SceneOutlineStrip, eachMenuAnswerClosesTheMenuAndDoesWhatItSays)
{
    for (const QString answer : {u"Show"_s, u"Hide Outline Editor"_s}) {
        SCOPED_TRACE(answer.toStdString());
        // Each answer gets a fixture of its own, since the first one changes the selection and the
        // second the session.
        StripFixture f;
        f.session.setShowsSceneStrip(true);
        QPointer<QMenu> menu = f.chip(2).makeMenu();
        // popup() returns at once, whereas exec() would hold the test until someone answered the
        // menu.
        menu->popup(f.strip->mapToGlobal(QPoint(0, 0)));
        // The click below needs the place of the action on screen, which is known once the menu is
        // exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));

        QAction* action = nullptr;
        for (QAction* candidate : menu->actions())
            if (candidate->text() == answer)
                action = candidate;
        ASSERT_TRUE(action);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QCoreApplication::processEvents();

        EXPECT_TRUE(!menu || !menu->isVisible());
        // Show must leave the strip visible, so the flag is checked on both branches.
        if (answer == u"Show") {
            EXPECT_EQ(f.strip->selectedSceneID(), 4);
            EXPECT_TRUE(f.session.showsSceneStrip());
        } else {
            EXPECT_FALSE(f.session.showsSceneStrip());
        }
    }
}

TEST(SceneOutlineStrip, showWithoutAnEditorOnlySelects)
{
    // No editor is attached to this session, so there is nothing to move. The selection in the
    // strip must work all the same.
    StripFixture f;

    f.chip(2).showScene();

    EXPECT_EQ(f.strip->selectedSceneID(), 4);
}

namespace {

QStringList chipTexts(const SceneOutlineStrip& strip)
{
    QStringList shown;
    for (Chip* chip : strip.chips())
        shown << chip->button()->numberText() + u' ' + chip->button()->headingText();
    return shown;
}

} // namespace

// The strip follows each change of the elements by the stretch it replaced: after every change of the
// table (an edit, its undo and redo, another writer's lines, a restore, the writer's edits of every kind),
// the chips read and measure as a strip made afresh from the whole list does, both while the analysis
// still lags behind the change and once the new analysis has come.
TEST(SceneOutlineStrip, eachChangeOfTheScriptShowsAsAFreshStripDoes)
{
    StripFixture f(DocumentChangeCases::script());
    ScreenplayAnalysisMemo memo;
    // Kept outside the loop because each round needs the analysis from before its change as well
    // as the one after it.
    std::shared_ptr<const NativeScreenplayAnalysis> analysis = memo.analyzeShared(f.document.model().elements);
    f.strip->setAnalysis(analysis);
    for (const DocumentChangeCases::Change& change : DocumentChangeCases::changes() + DocumentChangeCases::edits()) {
        SCOPED_TRACE(change.what);
        // The changes run one after another on the same document, so each starts from what the
        // last one left. The checks are ASSERTs because a strip that has gone wrong once would
        // fail the later rounds too.
        change.make(f.document);
        const QList<ScreenplayElement> elements = f.document.model().elements;

        // The expected picture for the time between a change and its analysis: a strip built on
        // the new elements and then given the old analysis. The followed strip got there by the
        // change alone.
        StripFixture lagging(elements);
        lagging.strip->setAnalysis(analysis);
        ASSERT_EQ(f.strip->chipWidths(), lagging.strip->chipWidths()) << "with the analysis before the change";
        ASSERT_EQ(chipTexts(*f.strip), chipTexts(*lagging.strip));

        // The memo sees each state of the document once and in order, as it would between a
        // writer's pauses.
        analysis = memo.analyzeShared(elements);
        f.strip->setAnalysis(analysis);
        StripFixture fresh(elements);
        ASSERT_EQ(f.strip->chipWidths(), fresh.strip->chipWidths()) << "with the analysis after it";
        ASSERT_EQ(chipTexts(*f.strip), chipTexts(*fresh.strip));
    }
}

// The chips show the elements and the scene colours: a change of another part, and the document's other
// news, leave them as they were drawn, while a scene colour draws them again.
TEST(SceneOutlineStrip, aChangeOfAnotherPartLeavesTheChipsAsTheyWereDrawn)
{
    StripFixture f;
    const QList<double>& widths = f.strip->chipWidths();
    // The address of the widths' buffer stands for one drawing: drawing the chips builds a new
    // list, while the same address means the old list was left alone.
    const double* drawn = widths.constData();
    QSignalSpy told(&f.document, &ScreenplayDocument::contentChanged);
    QSignalSpy published(&f.document, &ScreenplayDocument::changed);

    const QList<std::pair<const char*, std::function<void()>>> others = {
        {"a title-page field", [&] { f.document.titlePage().updateField(u"title"_s, u"Night Shift"_s); }},
        {"a board card", [&] { f.document.cards().addBeat(u"Turn"_s, u"beat"_s, 10.0, 20.0); }},
        {"a script note",
         [&] {
             ScreenplayScriptNote note;
             note.setTitle(u"Tighten"_s);
             f.document.replaceScriptNotes({note});
         }},
        {"the share's message",
         [&] { f.document.freezes().setShareProgress(NativeShareProgress::withMessage(u"Shared."_s)); }},
    };
    for (const auto& [what, make] : others) {
        SCOPED_TRACE(what);
        // Cleared each round, so that a signal from an earlier case can't vouch for this one.
        told.clear();
        published.clear();
        make();
        // An unchanged drawing proves something only if the document did announce the change.
        // Either signal will do, as different parts may announce themselves through different
        // ones.
        ASSERT_FALSE(told.isEmpty() && published.isEmpty()) << "the document published it";
        EXPECT_EQ(f.strip->chipWidths().constData(), drawn) << "drawn again";
    }

    f.document.settings().updateSceneColor(1, u"red"_s);
    EXPECT_NE(f.strip->chipWidths().constData(), drawn) << "a colour draws the chips again";
    // The chip carries the colour text as it was stored, in lower case, and not the name of the
    // choice it matches.
    EXPECT_EQ(f.chip(0).parent().sceneColor, u"red"_s);
}
