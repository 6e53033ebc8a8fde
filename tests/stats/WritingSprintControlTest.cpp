// The status-bar sprint control and its popover, offscreen, over a session on a manual clock.
#include "stats/sprint/NativeStatusBarButtonStyle.h"
#include "stats/sprint/WritingSprintSession.h"
#include "stats/sprint/WritingSprintStatusControl.h"

#include "support/ManualClock.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Finds a button by its exact text or its accessible name, so one that shows no text can be found
// as well. isVisible() is true only when the ancestors are shown too, so nothing matches in a
// closed popover. Gives null when nothing matches.
QPushButton* button(QWidget& root, const QString& title)
{
    for (QPushButton* b : root.findChildren<QPushButton*>())
        if ((b->text() == title || b->accessibleName() == title) && b->isVisible())
            return b;
    return nullptr;
}

bool shows(QWidget& root, const QString& text)
{
    for (QLabel* l : root.findChildren<QLabel*>())
        if (l->text() == text && l->isVisible())
            return true;
    return false;
}

TEST(NativeStatusBarButtonStyleTest, LooksByState)
{
    const QColor label(Qt::black), accent(Qt::blue);
    // Builds the expected colours with setAlphaF, so that they carry the rounding QColor applies
    // when it stores an alpha; the comparisons below are exact.
    const auto at = [](QColor c, double a) {
        c.setAlphaF(a);
        return c;
    };
    using Colors = NativeStatusBarButtonStyle::Colors;

    // The two flags are hovered and pressed. At rest an inactive button shows only its label, at
    // 0.7 alpha, with the other two colours transparent.
    EXPECT_EQ(NativeStatusBarButtonStyle{false}.colors(false, false, label, accent),
              (Colors{at(label, 0.7), Qt::transparent, Qt::transparent}));
    EXPECT_EQ(NativeStatusBarButtonStyle{false}.colors(true, true, label, accent),
              (Colors{label, at(label, 0.22), at(label, 0.18)}));
    EXPECT_EQ(NativeStatusBarButtonStyle{true}.colors(false, false, label, accent),
              (Colors{accent, at(accent, 0.14), at(accent, 0.2)}));
    // Pressing an active button takes the second colour from the label, at the same 0.22 as an
    // inactive one; the first and third stay with the accent.
    EXPECT_EQ(NativeStatusBarButtonStyle{true}.colors(true, true, label, accent),
              (Colors{accent, at(label, 0.22), at(accent, 0.32)}));
    NativeStatusBarButton small;
    EXPECT_EQ(small.sizeHint(), QSize(28, 24));
}

// Pointer and press changes ease to the look of the state they lead to and end there: scale, plate, border
// and label exactly as the style gives them; a change of `isActive` shows at once.
TEST(NativeStatusBarButtonStyleTest, EasesToTheLookOfEachStateAndRestsThere)
{
    // act brings a button into a state; hovered and pressed are what that state must be once all
    // movement has ended.
    struct Case {
        const char* name;
        std::function<void(NativeStatusBarButton&)> act;
        bool hovered;
        bool pressed;
    };
    const auto enter = [](NativeStatusBarButton& b) {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), b.mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(&b, &event);
    };
    const auto leave = [](NativeStatusBarButton& b) {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&b, &event);
    };
    const QList<Case> cases = {
        {"pointer in", [&](auto& b) { enter(b); }, true, false},
        {"pointer in and out",
         [&](auto& b) {
             enter(b);
             leave(b);
         },
         false, false},
        {"held down",
         [&](auto& b) {
             enter(b);
             QTest::mousePress(&b, Qt::LeftButton);
         },
         true, true},
        {"pressed and released",
         [&](auto& b) {
             enter(b);
             QTest::mouseClick(&b, Qt::LeftButton);
         },
         true, false},
        {"held, then dragged off",
         [&](auto& b) {
             // The left button isn't released here, yet leaving must undo both the hover and the
             // press.
             enter(b);
             QTest::mousePress(&b, Qt::LeftButton);
             QTest::mouseMove(&b, QPoint(200, 200));
             leave(b);
         },
         false, false},
    };
    for (const bool active : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (active ? ", active" : ""));
            NativeStatusBarButton button;
            button.setText(u"12:00"_s);
            button.setActive(active);
            button.resize(button.sizeHint());
            // Runs the event loop until the easing ends, for at most five seconds. Running out of
            // time isn't reported here; the isMoving() assertion after the second settle catches
            // it.
            const auto settle = [&button] {
                QDeadlineTimer deadline(5'000);
                while (button.isMoving() && !deadline.hasExpired())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            };
            button.move(600, 500);
            button.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
            QCoreApplication::processEvents();
            leave(button); // whatever the platform's pointer did as the window came up
            settle();
            c.act(button);
            settle();

            ASSERT_FALSE(button.isMoving());
            // The comparison is exact on purpose: the easing has to finish on 1.0 or 0.0 and not
            // merely close to it.
            EXPECT_EQ(button.hoverAmount(), c.hovered ? 1.0 : 0.0);
            EXPECT_EQ(button.pressAmount(), c.pressed ? 1.0 : 0.0);
            EXPECT_EQ(button.scale(), c.pressed ? NativeStatusBarButtonStyle::pressedScale : 1.0);
            const NativeStatusBarButtonStyle style{active};
            EXPECT_EQ(button.shownColors(),
                      style.colors(c.hovered, c.pressed, button.palette().color(QPalette::WindowText),
                                   button.palette().color(QPalette::Highlight)));
            // Turning the feature on or off restyles at once.
            button.setActive(!active);
            // No event has run since setActive, so a change that eased would still be moving here.
            EXPECT_FALSE(button.isMoving());
            EXPECT_EQ(button.shownColors().foreground,
                      NativeStatusBarButtonStyle{!active}
                          .colors(c.hovered, c.pressed, button.palette().color(QPalette::WindowText),
                                  button.palette().color(QPalette::Highlight))
                          .foreground);
            // Two of the cases end with the left button down; this ends the press before the
            // widget is destroyed.
            QTest::mouseRelease(&button, Qt::LeftButton);
        }
    }
}

// The control works on the session and has the bar as its parent, so the bar deletes it. Members
// are destroyed in reverse order, which makes the order of declaration matter: the bar goes first
// and takes the control with it, then the session, then the clock.
class WritingSprintControlTest : public testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    WritingSprintSession session{clock};
    QWidget bar;
    WritingSprintStatusControl* control = new WritingSprintStatusControl(session, &bar);

    void SetUp() override
    {
        bar.resize(200, 30);
        bar.show();
    }
    // Events are run first so that pending layout is in the picture. The images are for looking
    // at: the test fails if one can't be written, but none is compared with a stored picture.
    void save(const QString& name)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(control->popover()->grab().save(QwTest::artifactDir() + u"/sprint-popover-"_s + name + u".png"_s));
    }
};

TEST_F(WritingSprintControlTest, ASprintFromTheStatusBarToItsResult)
{
    EXPECT_EQ(control->triggerLabel(), u"Start a writing sprint"_s);
    control->button()->click();
    ASSERT_TRUE(control->showsPopover());
    QWidget& pop = *control->popover();
    EXPECT_TRUE(shows(pop, u"FOCUS TIMER"_s));
    button(pop, u"45 min"_s)->click();
    EXPECT_EQ(session.durationMinutes(), 45);
    button(pop, u"minus"_s)->click();
    EXPECT_TRUE(shows(pop, u"40 min"_s));
    save(u"idle"_s);

    // These counts become the sprint's baseline when it starts. The later update brings the words
    // from 500 to 560, and the popover shows the 60 gained.
    control->setStats({100, 2, 3, 500});
    button(pop, u"Start 40-minute sprint"_s)->click();
    EXPECT_TRUE(control->showsPopover());
    EXPECT_TRUE(control->button()->isActive());
    // Advancing the clock is enough to refresh the countdown: 40:00 less one second gives 39:59,
    // with no tick called here.
    clock->advance(1.0);
    EXPECT_EQ(control->triggerLabel(), u"Writing sprint, 39:59 remaining"_s);
    EXPECT_EQ(control->button()->text(), u"39:59"_s);
    session.update({110, 2, 4, 560}, clock->now());
    save(u"active"_s);
    EXPECT_TRUE(shows(pop, u"60"_s));

    button(pop, u"End sprint early"_s)->click();
    EXPECT_TRUE(shows(pop, u"SESSION SAVED"_s));
    EXPECT_TRUE(shows(pop, u"Sprint complete"_s));
    EXPECT_FALSE(control->button()->isActive());
    EXPECT_EQ(control->button()->text(), QString());
    EXPECT_EQ(control->triggerLabel(), u"Writing sprint complete"_s);
    save(u"complete"_s);

    // Leads back to the choice of duration with the 40 minutes kept; it doesn't start a sprint by
    // itself.
    button(pop, u"Start another sprint"_s)->click();
    EXPECT_TRUE(shows(pop, u"40 min"_s));
    button(pop, u"Close writing sprint"_s)->click();
    EXPECT_FALSE(control->showsPopover());
}

// Steps are five minutes, held within 1 to 180: 1 - 5 stays at 1 and 180 + 5 stays at 180. From 1
// a step up gives 6, so values aren't snapped to multiples of five.
TEST_F(WritingSprintControlTest, DurationButtonsClamp)
{
    session.setDurationMinutes(1);
    control->setShowsPopover(true);
    button(*control->popover(), u"minus"_s)->click();
    EXPECT_EQ(session.durationMinutes(), 1);
    button(*control->popover(), u"plus"_s)->click();
    EXPECT_EQ(session.durationMinutes(), 6);
    session.setDurationMinutes(180);
    button(*control->popover(), u"plus"_s)->click();
    EXPECT_EQ(session.durationMinutes(), 180);
}

TEST_F(WritingSprintControlTest, ThePopoverGoesWithItsButtonAndWithEscape)
{
    control->button()->click();
    ASSERT_TRUE(control->popover()->isVisible());
    control->button()->click();
    // popover() is dereferenced after the closing, so it must still return a widget, one that is
    // merely hidden.
    EXPECT_FALSE(control->popover()->isVisible()) << "the button pressed again closes it";

    control->button()->click();
    ASSERT_TRUE(control->popover()->isVisible());
    QTest::keyClick(control->popover(), Qt::Key_Escape);
    EXPECT_FALSE(control->popover()->isVisible()) << "Escape closes it";
}

} // namespace
