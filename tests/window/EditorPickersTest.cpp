// The toolbar's pop-up buttons (faces, menus, the one delivery of a choice), the three pickers built
// from a real editor session, and the zoom slider.
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayTextView.h"
#include "support/TestPaths.h"
#include "window/NativeEditorPickers.h"
#include "window/NativePopUpMenuButton.h"
#include "window/NativeToolbarActionLabel.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using Presentation = NativePopUpMenuButton::Presentation;

// The texts come back in menu order, so comparing the result with a list checks the order as well
// as the wording. A separator is an action too and would show up as an empty string.
QStringList titles(const QMenu& menu)
{
    QStringList result;
    for (const QAction* item : menu.actions())
        result.append(item->text());
    return result;
}

QStringList checked(const QMenu& menu)
{
    QStringList result;
    for (const QAction* item : menu.actions()) {
        if (item->isChecked())
            result.append(item->text());
    }
    return result;
}

// One entry for each case the tests need: Alpha is selected with a real symbol, Beta is unselected
// with a symbol that cannot be found, and Gamma is selected but disabled and names no symbol at
// all. Tests reach these entries by position, so adding or reordering one shifts their indexes.
NativePopUpMenuButton threeEntries(QStringList* chosen)
{
    NativePopUpMenuButton button;
    button.title = u"Show/Hide"_s;
    button.systemImage = u"eye"_s;
    button.accessibilityLabel = u"Show/Hide"_s;
    button.entries = {
        {u"a"_s, u"Alpha"_s, u"doc.text"_s, true, true},
        {u"b"_s, u"Beta"_s, u"no.such.symbol"_s, false, true},
        {u"c"_s, u"Gamma"_s, std::nullopt, true, false},
    };
    // The handler keeps the bare pointer, so the list has to outlive every container given this
    // button. The tests declare the list before the container, which makes it the last of the two
    // to be destroyed.
    button.onSelect = [chosen](const QString& id) { chosen->append(id); };
    return button;
}

QString artifactFolder()
{
    const QString folder = QwTest::artifactDir() + u"/window"_s;
    // Saving a picture does not create missing folders. mkpath builds the whole chain and also
    // succeeds when the folder is already there, so each test can call this on its own.
    QDir().mkpath(folder);
    return folder;
}

} // namespace

TEST(NativePopUpMenuButton, AChoiceIsDeliveredOnceAfterTheMenusOwnAction)
{
    QStringList chosen;
    NativePopUpContainer container(Presentation::Toolbar);
    container.resize(56, 38);
    container.update(threeEntries(&chosen));
    QMenu& menu = *container.menu();

    // popup() returns at once, where exec() would block until the menu closed, so the test can go
    // on to press keys itself.
    menu.popup(container.mapToGlobal(QPoint(0, 38)));
    ASSERT_TRUE(menu.isVisible());
    // Return triggers the active item. Beta is the useful one here: it is enabled, and not
    // selected beforehand, so its id can only come from this key press.
    menu.setActiveAction(menu.actions()[1]);
    QTest::keyClick(&menu, Qt::Key_Return);

    // The item's action and the menu's closing both scheduled a delivery; neither has run yet.
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(chosen.isEmpty());
    QCoreApplication::processEvents();
    // The second pass runs whatever the first one queued. A repeated delivery would then show up
    // as a second "b" in the list.
    QCoreApplication::processEvents();
    EXPECT_EQ(chosen, QStringList{u"b"_s});
    // The pending choice has to be gone after the delivery, not merely delivered, so that nothing
    // is left over for a later closing of the same menu.
    EXPECT_FALSE(container.coordinator()->pendingSelection);
}

TEST(NativePopUpMenuButton, ClosingWithoutAChoiceCallsNothing)
{
    QStringList chosen;
    NativePopUpContainer container(Presentation::Toolbar);
    container.update(threeEntries(&chosen));
    QMenu& menu = *container.menu();

    menu.popup(QPoint(0, 0));
    // Escape closes the menu without triggering an item, so only the closing half of the delivery
    // path runs and it finds no choice to hand over.
    QTest::keyClick(&menu, Qt::Key_Escape);
    QCoreApplication::processEvents();

    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(chosen.isEmpty());
}

TEST(NativePopUpMenuButton, MenuShowsEntriesChecksAndDisabledItems)
{
    QStringList chosen;
    NativePopUpContainer container(Presentation::Toolbar);
    container.update(threeEntries(&chosen));
    QMenu& menu = *container.menu();
    const QList<QAction*> items = menu.actions();

    EXPECT_EQ(titles(menu), (QStringList{u"Alpha"_s, u"Beta"_s, u"Gamma"_s}));
    // Two selected entries: the menu opens on the first, and both carry a checkmark.
    EXPECT_EQ(container.selectedItem(), items[0]);
    // Gamma is checked although it is disabled: the mark comes from the entry's selected flag
    // alone.
    EXPECT_EQ(checked(menu), (QStringList{u"Alpha"_s, u"Gamma"_s}));
    EXPECT_FALSE(items[2]->isEnabled());
    EXPECT_FALSE(items[0]->icon().isNull());
    EXPECT_TRUE(items[1]->icon().isNull()); // a symbol that does not exist
    EXPECT_EQ(container.button()->toolTip(), u"Show/Hide"_s);
    EXPECT_EQ(container.button()->accessibleName(), u"Show/Hide"_s);

    // Whatever changed the item states meanwhile, opening the menu shows the selected entries again.
    items[0]->setChecked(false);
    // setChecked() emits toggled but not triggered, so turning the marks around by hand does not
    // count as a choice. The empty list at the end of the test relies on that.
    items[1]->setChecked(true);
    menu.popup(QPoint(0, 0));
    // The marks are already right when popup() returns, with no event processing in between, so
    // they are reset as part of opening.
    EXPECT_EQ(checked(menu), (QStringList{u"Alpha"_s, u"Gamma"_s}));
    menu.hide();

    NativePopUpMenuButton none = threeEntries(&chosen);
    for (NativeMenuEntry& entry : none.entries)
        entry.selected = false;
    container.update(none);
    // With no entry selected there is no item to open on, and the answer is null. It does not fall
    // back to the first entry, so callers have to allow for that.
    EXPECT_EQ(container.selectedItem(), nullptr);
    // This reads the menu through the reference taken before the second update, so update() has to
    // refill the same QMenu and not replace it.
    EXPECT_TRUE(checked(menu).isEmpty());
    // Deliveries are queued, so the list proves nothing until the queue has run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(chosen.isEmpty());
}

TEST(NativePopUpMenuButton, ItemActionsWhileConfiguringAreDropped)
{
    QStringList chosen;
    NativePopUpContainer container(Presentation::Toolbar);
    container.update(threeEntries(&chosen));
    NativePopUpMenuCoordinator& coordinator = *container.coordinator();

    // The flag is set by hand and the slot called directly, to imitate an item action that arrives
    // while the menu is being rebuilt. The id itself is valid, so only the flag can be what stops
    // the delivery.
    coordinator.isConfiguring = true;
    coordinator.menuItemSelected(container.menu()->actions()[0]);
    coordinator.isConfiguring = false;
    QAction stranger(u"Stranger"_s); // no text id
    // By now the flag is off again, so this call gets past it and is dropped for the other reason:
    // the action carries no id to deliver.
    coordinator.menuItemSelected(&stranger);
    QCoreApplication::processEvents();

    EXPECT_TRUE(chosen.isEmpty());
}

TEST(NativePopUpMenuButton, FaceRedrawsOnlyWhenSomethingChanged)
{
    QStringList chosen;
    NativePopUpContainer container(Presentation::Toolbar);
    NativePopUpMenuButton button = threeEntries(&chosen);
    container.update(button);
    // The count is taken after the first update, so the drawing done for construction and first
    // contents does not matter, only the difference from here on.
    const int before = container.artwork()->redrawCount();

    container.update(button);
    EXPECT_EQ(container.artwork()->redrawCount(), before);
    button.title = u"Views"_s;
    container.update(button);
    // Exactly one more: a changed title may not cost several redraws, and the identical update
    // before it may not have cost one.
    EXPECT_EQ(container.artwork()->redrawCount(), before + 1);
    EXPECT_EQ(container.artwork()->displayTitle(), u"Views"_s);

    // No size of its own: the host gives the button its frame.
    EXPECT_FALSE(container.sizeHint().isValid());
    EXPECT_FALSE(container.minimumSizeHint().isValid());
}

TEST(NativePopUpMenuButton, FacesPlaceTitleSymbolAndChevron)
{
    QStringList chosen;
    NativePopUpContainer toolbar(Presentation::Toolbar);
    // The odd width makes the rounding matter. A title 30 wide would sit at (57 - 30) / 2 = 13.5,
    // which is floored to 13 so that the text starts on a whole pixel.
    toolbar.resize(57, 38);
    toolbar.show();
    toolbar.update(threeEntries(&chosen));
    const NativePopUpButtonArtwork::Face top = toolbar.artwork()->face();
    EXPECT_EQ(toolbar.artwork()->geometry(), toolbar.rect());
    EXPECT_EQ(toolbar.button()->geometry(), toolbar.rect());
    // The title 2 above the bottom edge, the symbol 2 below the top, both centred on a whole pixel.
    EXPECT_DOUBLE_EQ(top.title.bottom(), 36);
    EXPECT_DOUBLE_EQ(top.title.left(), std::floor((57 - top.title.width()) / 2));
    ASSERT_TRUE(top.image);
    EXPECT_DOUBLE_EQ(top.image->top(), 2);
    EXPECT_DOUBLE_EQ(top.image->left(), std::floor((57 - top.image->width()) / 2));

    NativePopUpMenuButton unknown = threeEntries(&chosen);
    unknown.systemImage = u"no.such.symbol"_s;
    toolbar.update(unknown);
    // A symbol that cannot be found leaves the image unset, so painting code must check for it
    // before using the rectangle.
    EXPECT_FALSE(toolbar.artwork()->face().image);

    NativePopUpContainer element(Presentation::Element);
    element.resize(116, 21);
    element.show();
    // No symbol is named and there are no entries, yet the face still has an image below: in the
    // Element presentation that is the chevron, which does not depend on the button's own symbol.
    element.update({u"Dialogue"_s, std::nullopt, u"Elements"_s, u"Dialogue"_s, Presentation::Element, {}, {}});
    const NativePopUpButtonArtwork::Face box = element.artwork()->face();
    EXPECT_DOUBLE_EQ(box.title.left(), 8);
    EXPECT_DOUBLE_EQ(box.title.top(), std::floor(box.title.top()));
    // The middle of a box 21 high is 10.5. Because the top edge is kept on a whole pixel, the
    // title can miss that by up to half a pixel: one 16 high would ideally start at 2.5, and
    // starting at 2 or 3 puts its centre at 10 or 11.
    EXPECT_LE(std::abs(box.title.center().y() - 10.5), 0.5);
    ASSERT_TRUE(box.image);
    EXPECT_DOUBLE_EQ(box.image->right(), 116 - 7);
    EXPECT_EQ(element.accessibilityValue(), u"Dialogue"_s);
    EXPECT_TRUE(element.menu()->actions().isEmpty());
}

TEST(NativeViewModePicker, ModesThenThreeFixedEntries)
{
    ScreenplayEditorSession session;
    session.setViewMode(NativeEditorViewMode::Page);

    // body() builds the button as a plain value from the session, so entries and handler can be
    // checked without a widget. The second argument is the Beat Board allowance, and false is what
    // puts "beatBoard" among the disabled ids.
    const NativePopUpMenuButton button = NativeViewModePicker::body(session, false);

    QStringList entryTitles;
    QStringList selected;
    QStringList disabled;
    for (const NativeMenuEntry& entry : button.entries) {
        entryTitles.append(entry.title);
        if (entry.selected)
            selected.append(entry.id);
        if (!entry.enabled)
            disabled.append(entry.id);
    }
    EXPECT_EQ(entryTitles,
              (QStringList{u"Script – Normal View"_s, u"Script – Page View"_s, u"Script – Speed View"_s,
                           u"Beat Board"_s, u"Scene View"_s, u"Index Cards – Script"_s, u"Index Cards – Summary"_s}));
    EXPECT_EQ(selected, QStringList{u"page"_s});
    EXPECT_EQ(disabled,
              (QStringList{u"beatBoard"_s, u"scene-view"_s, u"index-cards-script"_s, u"index-cards-summary"_s}));
    EXPECT_EQ(button.title, u"Views"_s);
    EXPECT_EQ(button.systemImage, u"doc.text"_s);
    // The face always reads "Views" here, so the accessibility value is what names the current
    // mode in words, while the symbol shows it as a picture.
    EXPECT_EQ(button.accessibilityValue, u"Script – Page View"_s);
    EXPECT_EQ(button.presentation, Presentation::Toolbar);
}

TEST(NativeViewModePicker, ChoicesChangeTheSessionOnlyWhereAllowed)
{
    ScreenplayEditorSession session;
    session.setViewMode(NativeEditorViewMode::Page);

    // The handler is called directly, past the disabled menu item, so this shows that the handler
    // checks the allowance as well and does not lean on the menu to block the choice.
    NativeViewModePicker::body(session, false).onSelect(u"beatBoard"_s);
    EXPECT_EQ(session.viewMode(), NativeEditorViewMode::Page);
    NativeViewModePicker::body(session, false).onSelect(u"scene-view"_s);
    // Ids are matched exactly. "Normal" with a capital is no known id, and the mode stays as it
    // was, with no fallback to some default.
    NativeViewModePicker::body(session, false).onSelect(u"Normal"_s);
    EXPECT_EQ(session.viewMode(), NativeEditorViewMode::Page);
    NativeViewModePicker::body(session, false).onSelect(u"speed"_s);
    EXPECT_EQ(session.viewMode(), NativeEditorViewMode::Speed);
    // The same id as in the first call now goes through, as the allowance is the only thing that
    // differs.
    NativeViewModePicker::body(session, true).onSelect(u"beatBoard"_s);
    EXPECT_EQ(session.viewMode(), NativeEditorViewMode::BeatBoard);

    // The widget follows the session and the allowance.
    NativeViewModePicker picker(session);
    picker.setAllowsBeatBoard(false);
    // The session is still in Beat Board mode from the step before. Withdrawing the allowance
    // disables the entry but does not change the mode, so the face keeps that mode's symbol.
    EXPECT_EQ(picker.container()->artwork()->displaySystemImage(), u"rectangle.grid.2x2"_s);
    EXPECT_FALSE(picker.container()->menu()->actions()[3]->isEnabled());
    session.setViewMode(NativeEditorViewMode::Normal);
    // Nothing updates the picker by hand and no events are processed: it has to react to the
    // session's change directly.
    EXPECT_EQ(checked(*picker.container()->menu()), QStringList{u"Script – Normal View"_s});
}

TEST(NativeElementPicker, TitleAndMarkFollowTheExactType)
{
    struct Case {
        QString type;
        QString title;
        QStringList marked;
    };
    // Text that is empty, unknown or in the wrong case gives the title "General" but marks
    // nothing. "General" is also an entry in the menu, so the title alone cannot tell a real
    // general element from an unreadable type. The empty mark list does.
    const QList<Case> cases = {
        {u"dialogue"_s, u"Dialogue"_s, {u"dialogue"_s}},
        {u"end-of-act"_s, u"End of Act"_s, {u"end-of-act"_s}},
        {QString(), u"General"_s, {}},
        {u"DIALOGUE"_s, u"General"_s, {}},
        {u"unknown-kind"_s, u"General"_s, {}},
    };
    for (const Case& c : cases) {
        const NativePopUpMenuButton button = NativeElementPicker::body(ElementTypeWord::fromText(c.type), nullptr);
        QStringList marked;
        for (const NativeMenuEntry& entry : button.entries) {
            if (entry.selected)
                marked.append(entry.id);
            EXPECT_TRUE(entry.enabled && !entry.systemImage);
        }
        EXPECT_EQ(button.title, c.title) << c.type.toStdString();
        EXPECT_EQ(button.accessibilityValue, c.title);
        EXPECT_EQ(marked, c.marked) << c.type.toStdString();
        EXPECT_EQ(button.entries.size(), 19);
        EXPECT_EQ(button.presentation, Presentation::Element);
    }

    ScreenplayEditorSession session;
    NativeElementPicker picker(session);
    EXPECT_EQ(picker.size(), QSize(116, 38));
    // The picker takes the full toolbar height of 38, while the pop-up box inside it is only 20
    // high. Changing one size must not drag the other along.
    EXPECT_EQ(picker.container()->size(), QSize(116, 20));
    EXPECT_EQ(titles(*picker.container()->menu()).first(), u"General"_s);
    EXPECT_EQ(titles(*picker.container()->menu()).last(), u"Sequence"_s);
}

TEST(NativeDisplayOptionsPicker, MarksTheSwitchesAndTogglesThem)
{
    ScreenplayEditorSession session;
    QWidget window;
    auto* text = new ScreenplayTextView(&window);
    auto* other = new QToolButton(&window);
    session.attach(text, nullptr);
    window.show();
    // A widget has the keyboard focus only inside the active window, so without this the focus
    // check further down could not succeed.
    QApplication::setActiveWindow(&window);
    session.setShowsSceneStrip(false);
    session.setShowsRuler(true);
    session.setScriptAssistEnabled(true);
    session.setShowsScriptNotes(false);

    NativeDisplayOptionsPicker picker(session);
    EXPECT_EQ(checked(*picker.container()->menu()), (QStringList{u"Ruler"_s, u"Script Assist"_s}));
    EXPECT_EQ(titles(*picker.container()->menu()),
              (QStringList{u"Scene Outline"_s, u"Ruler"_s, u"Script Assist"_s, u"ScriptNotes"_s}));
    EXPECT_EQ(picker.container()->displayTitle(), u"Show/Hide"_s);
    EXPECT_EQ(picker.container()->displaySystemImage(), u"eye"_s);

    // The focus is moved off the text first. Otherwise finding it there after the choice would say
    // nothing about whether the choice brought it back.
    other->setFocus();
    NativeDisplayOptionsPicker::body(session).onSelect(u"ruler"_s);
    EXPECT_FALSE(session.showsRuler());
    EXPECT_TRUE(text->hasFocus());
    // The choice went through a separate body() call, not through this picker, so its marks can
    // only have changed by following the session.
    EXPECT_EQ(checked(*picker.container()->menu()), QStringList{u"Script Assist"_s});

    NativeDisplayOptionsPicker::body(session).onSelect(u"script-notes"_s);
    // Two choices of the same entry have to cancel out, since each one flips the switch: off, on,
    // off again.
    NativeDisplayOptionsPicker::body(session).onSelect(u"script-notes"_s);
    EXPECT_FALSE(session.showsScriptNotes());
    // An unknown id must leave every switch alone. The two checked next still have the values
    // given at the start of the test.
    NativeDisplayOptionsPicker::body(session).onSelect(u"nothing-known"_s);
    EXPECT_TRUE(session.scriptAssistEnabled());
    EXPECT_FALSE(session.showsSceneStrip());
}

TEST(NativeZoomSlider, KeepsTheKnobForEchoesAndReportsOnlyTheWritersMoves)
{
    QList<double> reported;
    NativeZoomSlider slider(50, 200, [&reported](double value) { reported.append(value); });
    slider.setZoomValue(100.0);

    // A difference of 0.004 counts as the same value coming back and leaves the knob alone, while
    // 0.02 counts as a new one. The knob therefore keeps its exact 100 when the host echoes a
    // slightly rounded number.
    slider.setZoomValue(100.004);
    EXPECT_DOUBLE_EQ(slider.zoomValue(), 100.0);
    slider.setZoomValue(100.02);
    EXPECT_DOUBLE_EQ(slider.zoomValue(), 100.02);
    EXPECT_TRUE(reported.isEmpty());

    // New bounds move the knob without a report.
    slider.setZoomRange(120, 300);
    EXPECT_DOUBLE_EQ(slider.zoomMinimum(), 120);
    EXPECT_DOUBLE_EQ(slider.zoomMaximum(), 300);
    EXPECT_DOUBLE_EQ(slider.zoomValue(), 120);
    EXPECT_TRUE(reported.isEmpty());

    // The writer's moves are reported as they happen.
    slider.moveKnob(150);
    // One single step is worth 1, hence 149 after 150.
    slider.triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(reported, (QList<double>{150, 149}));
    // With tracking on, the value changes during a drag and not just on release, which reporting
    // moves as they happen depends on.
    EXPECT_TRUE(slider.hasTracking());
    EXPECT_EQ(slider.accessibleName(), u"Zoom the screenplay"_s);
}

// Mouse events as the window system hands them over, with the keyboard's modifiers.
static void sendMouse(QWidget& target, QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers)
{
    // This follows the usual event convention: on release the button is no longer among those
    // held, and a move names no button of its own although the left one is still down.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), target.mapToGlobal(QPointF(at)), button, held, modifiers);
    // sendEvent() returns after the widget has handled the event, so the slider can be checked
    // straight away.
    QApplication::sendEvent(&target, &event);
}

TEST(NativeZoomSlider, AltClickAndAltDragStepByTen)
{
    QList<double> reported;
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* slider = new NativeZoomSlider(
        50, 200, [&reported](double value) { reported.append(value); }, &window);
    layout->addWidget(slider);
    window.show();
    // The positions used from here on come from knobCentre(), which needs the width the layout
    // gives the slider, so the window has to be up first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    slider->setZoomValue(100);
    // One pixel of the track is worth this much zoom.
    const double pixel = 150.0 / (slider->knobCentre(200).x() - slider->knobCentre(50).x());

    // Alt-clicks on the track move the knob by 10 toward the click, however far off it is; at the end
    // of the range they stop there.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::AltModifier, slider->knobCentre(190));
    QTest::mouseClick(slider, Qt::LeftButton, Qt::AltModifier, slider->knobCentre(190));
    QTest::mouseClick(slider, Qt::LeftButton, Qt::AltModifier, slider->knobCentre(60));
    // From 100, two clicks far to the right give 110 and 120, and one to the left gives 110 again.
    // Setting the value from code beforehand added no report.
    EXPECT_EQ(reported, (QList<double>{110, 120, 110}));
    // A full step from 191 would reach 201, so this one has to be cut short at 200.
    slider->setZoomValue(191);
    QTest::mouseClick(slider, Qt::LeftButton, Qt::AltModifier, QPoint(slider->width() - 2, slider->height() / 2));
    EXPECT_DOUBLE_EQ(slider->zoomValue(), 200);

    // A plain click takes the knob to the click.
    slider->setZoomValue(100);
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, slider->knobCentre(150));
    EXPECT_NEAR(slider->zoomValue(), 150, pixel);

    // An Alt-drag of the knob moves it in whole steps of 10 from where it started; without Alt it
    // follows the pointer.
    slider->setZoomValue(150);
    // Drops the reports of the clicks above, so the list compared at the end holds the drag alone.
    reported.clear();
    sendMouse(*slider, QEvent::MouseButtonPress, slider->knobCentre(150), Qt::AltModifier);
    sendMouse(*slider, QEvent::MouseMove, slider->knobCentre(163), Qt::AltModifier);
    // The pointer is 13 away from the start at 150, which makes one step of 10.
    EXPECT_DOUBLE_EQ(slider->zoomValue(), 160);
    sendMouse(*slider, QEvent::MouseMove, slider->knobCentre(178), Qt::AltModifier);
    // Now it is 28 away from 150 and the knob goes to 180, so the distance is rounded to the
    // nearest step. Cutting it off would give 170. Steps count from where the drag began, not from
    // the last move.
    EXPECT_DOUBLE_EQ(slider->zoomValue(), 180);
    sendMouse(*slider, QEvent::MouseMove, slider->knobCentre(40) - QPoint(20, 0), Qt::AltModifier);
    EXPECT_DOUBLE_EQ(slider->zoomValue(), 50) << "the range still bounds the steps";
    // Alt is let go in the middle of the same press. The modifier is read from each move, so the
    // knob leaves the steps of 10 at once and goes to the pointer.
    sendMouse(*slider, QEvent::MouseMove, slider->knobCentre(137), Qt::NoModifier);
    EXPECT_NEAR(slider->zoomValue(), 137, pixel);
    sendMouse(*slider, QEvent::MouseButtonRelease, slider->knobCentre(137), Qt::NoModifier);
    EXPECT_FALSE(slider->isSliderDown());
    EXPECT_EQ(reported.mid(0, 3), (QList<double>{160, 180, 50}));
    EXPECT_EQ(reported.last(), slider->zoomValue()) << "every move reaches the host";

    EXPECT_TRUE(window.grab().save(artifactFolder() + u"/zoom-slider-after-alt-drag.png"_s));
}

TEST(NativeEditorPickers, SavesPicturesOfTheFacesAndMenus)
{
    ScreenplayEditorSession session;
    session.setViewMode(NativeEditorViewMode::Page);
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* modes = new NativeViewModePicker(session, &row);
    auto* element = new NativeElementPicker(session, &row);
    auto* display = new NativeDisplayOptionsPicker(session, &row);
    layout->addWidget(modes);
    layout->addWidget(element);
    layout->addWidget(display);
    row.show();
    QCoreApplication::processEvents();

    const QString folder = artifactFolder();
    const QImage faces = row.grab().toImage();
    EXPECT_TRUE(faces.save(folder + u"/picker-faces.png"_s));
    // Something was drawn on each face.
    for (QWidget* face :
         {static_cast<QWidget*>(modes), static_cast<QWidget*>(element), static_cast<QWidget*>(display)}) {
        const QImage image = face->grab().toImage();
        // The corner pixel stands for the background, and one pixel that differs from it is
        // enough. Both loops test the flag, so the search ends there.
        const QRgb corner = image.pixel(0, 0);
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y) {
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = image.pixel(x, y) != corner;
        }
        EXPECT_TRUE(drawn);
    }
    for (const auto& [picker, name] :
         {std::pair{static_cast<QWidget*>(modes), "views"}, std::pair{static_cast<QWidget*>(element), "elements"},
          std::pair{static_cast<QWidget*>(display), "show-hide"}}) {
        QMenu* menu = picker->findChild<NativePopUpContainer*>()->menu();
        // The menu has to be open when it is grabbed, and it is placed just under its picker as it
        // would be in use.
        menu->popup(picker->mapToGlobal(QPoint(0, picker->height())));
        QCoreApplication::processEvents();
        EXPECT_TRUE(menu->grab().save(folder + u"/picker-menu-%1.png"_s.arg(QLatin1StringView(name))));
        menu->hide();
        EXPECT_FALSE(menu->isVisible());
    }
    // Closing a menu queues work, so it is run here while the pickers and the session still exist.
    QCoreApplication::processEvents();
}

TEST(NativeToolbarActionLabel, KeepsItsSizeAndTurnsToTheAccentWhenActive)
{
    NativeToolbarActionLabel label(u"X"_s, u"headphones"_s);
    EXPECT_EQ(label.sizeHint(), QSize(50, 38));
    EXPECT_EQ(label.inkColor(), label.restingColor());
    EXPECT_NEAR(label.restingColor().alphaF(), 0.78, 0.001);

    label.setActive(true);
    EXPECT_TRUE(label.isActive());
    EXPECT_EQ(label.inkAnimation().duration(), 150);
    EXPECT_EQ(label.inkAnimation().easingCurve().type(), QEasingCurve::OutCubic);
    // The end colour is read from the animation itself, so the test need not wait out the 150
    // milliseconds.
    EXPECT_EQ(label.inkAnimation().endValue().value<QColor>(), label.activeColor());

    // A long title widens the button; the height stays.
    NativeToolbarActionLabel wide(u"Writing Stats and More"_s, u"chart.bar.xaxis"_s);
    EXPECT_GT(wide.sizeHint().width(), 50);
    EXPECT_EQ(wide.sizeHint().height(), 38);
}

// Share turns active when its sheet opens after a first share, while the share has the button still
// disabled: once enabled again it shows the accent, as a press would have made it, never the grey of a
// disabled button's palette.
TEST(NativeToolbarActionLabel, TurnedActiveWhileDisabledShowsTheAccentOnceEnabled)
{
    QWidget window;
    auto* label = new NativeToolbarActionLabel(u"Share"_s, u"person.crop.circle.badge.plus"_s, &window);
    window.resize(80, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    label->setEnabled(false);
    label->setActive(true);
    // The colour has to finish changing while the button is still disabled, because that is the
    // state under test. The wait keeps the event loop running, which the animation needs to
    // advance.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->inkAnimation().state() == QAbstractAnimation::Stopped; }));
    label->setEnabled(true);

    // The Active group is named outright, so the expected colour does not depend on whether the
    // window happens to be active.
    const QColor accent = window.palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(label->inkColor(), accent);
    const QImage seen = label->grab().toImage();
    EXPECT_TRUE(seen.save(artifactFolder() + u"/toolbar-share-active-after-disabled.png"_s));
    int accented = 0;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x) {
            const QColor pixel = seen.pixelColor(x, y);
            // Grey has equal red and blue and never counts, so pixels in a disabled button's grey
            // add nothing. The test presumes a highlight colour whose blue clearly exceeds its
            // red.
            accented += pixel.blue() > pixel.red() + 60 ? 1 : 0;
        }
    EXPECT_GT(accented, 20) << "the symbol and title are drawn in the accent";
}
