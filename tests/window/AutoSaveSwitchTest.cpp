// The AutoSave switch of a script window's toolbar: what it shows for each availability, and that turning
// it only asks the coordinator.
#include "WindowTestDoubles.h"

#include "cloud/sync/CloudScriptStorage.h"
#include "document/NativeAutoSaveCoordinating.h"
#include "document/ScreenplayDocument.h"
#include "shared_adapters/storage/SharedScriptStorage.h"
#include "support/TestPaths.h"
#include "window/NativeAutoSaveSwitch.h"
#include "window/NativeAutoSaveSwitchState.h"
#include "window/NativeSwitchToggle.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace QwWindowTest;

namespace {

using Availability = NativeAutoSaveAvailability;

// Answers as a test sets it; a move happens only when the test completes it, as after a confirmation.
class FakeCoordinator final : public NativeAutoSaveCoordinating {
public:
    // The answer does not depend on the storage, which is only recorded so that a test can see
    // what the switch asked about.
    NativeAutoSaveAvailability autoSaveAvailability(NativeScriptStorage storage) const override
    {
        asked.append(storage);
        return availability;
    }
    // The document is left where it is, so a switch that flipped itself on a click, without
    // waiting for the move, would be caught.
    void turnOnAutoSave(ScreenplayDocument&) override { calls.append(u"on"_s); }
    void turnOffAutoSave(ScreenplayDocument&) override { calls.append(u"off"_s); }
    void set(NativeAutoSaveAvailability value)
    {
        // Stored before the signal goes out, because a listener that asks again while handling it
        // must get the new value. Assigning the field directly tells nobody and suits only a
        // switch that is not made yet.
        availability = std::move(value);
        Q_EMIT availabilityChanged();
    }

    NativeAutoSaveAvailability availability = Availability::available();
    QStringList calls;
    // Mutable because the question that fills it is a const method.
    mutable QList<NativeScriptStorage> asked;
};

TEST(AutoSaveSwitchState, ShowsWhatEachAvailabilityAndStorageAllow)
{
    // The sentences are written out here rather than taken from the code under test, so a changed
    // wording fails.
    const QString off = u"AutoSave is off. This script is a file on this computer, saved when you choose Save."_s;
    const QString on = u"AutoSave is on. This script saves itself to Quirewell Cloud as you type, encrypted so only "
                       u"you can read it."_s;
    struct Case {
        const char* name;
        Availability availability;
        NativeScriptStorage storage;
        // False for a shared script, which can be shown but not moved by the switch.
        bool canSave;
        NativeAutoSaveSwitchState expected;
    };
    using S = NativeAutoSaveSwitchState;
    const auto here = NativeScriptStorage::ThisComputer;
    const auto cloud = NativeScriptStorage::Cloud;
    // The position follows the storage alone, even when hidden: a signed-out cloud script is still
    // "On". The switch is enabled only when AutoSave is available and the script can be saved. The
    // label is dimmed only when AutoSave is unavailable, so a shared script has a disabled switch
    // with a normal label and the ordinary help.
    const QList<Case> cases = {
        {"signed out", Availability::hidden(), here, true, S{false, false, false, false, {}, u"Off"_s}},
        {"signed out, cloud script", Availability::hidden(), cloud, true, S{false, true, false, false, {}, u"On"_s}},
        {"no stored sign-in", Availability::unavailable(Availability::signInMessage()), here, true,
         S{true, false, false, true, u"Sign in to use AutoSave."_s, u"Off"_s}},
        {"key not unlocked", Availability::unavailable(Availability::unlockMessage()), cloud, true,
         S{true, true, false, true, u"Unlock your scripts on this computer to use AutoSave."_s, u"On"_s}},
        {"local script", Availability::available(), here, true, S{true, false, true, false, off, u"Off"_s}},
        {"cloud script", Availability::available(), cloud, true, S{true, true, true, false, on, u"On"_s}},
        {"shared script", Availability::available(), here, false, S{true, false, false, false, off, u"Off"_s}},
        {"shared, unavailable", Availability::unavailable(u"Sign in to use AutoSave."_s), here, false,
         S{true, false, false, true, u"Sign in to use AutoSave."_s, u"Off"_s}},
    };
    for (const Case& c : cases) {
        // Names the case in every failure below, as the checks themselves look alike for each row.
        SCOPED_TRACE(c.name);
        const S state = S::of(c.availability, c.storage, c.canSave);
        EXPECT_EQ(state.shown, c.expected.shown);
        EXPECT_EQ(state.on, c.expected.on);
        EXPECT_EQ(state.enabled, c.expected.enabled);
        EXPECT_EQ(state.labelTertiary, c.expected.labelTertiary);
        // Compared as standard strings so that a failure prints readable text.
        EXPECT_EQ(state.help.toStdString(), c.expected.help.toStdString());
        EXPECT_EQ(state.accessibleValue.toStdString(), c.expected.accessibleValue.toStdString());
    }
}

// Each test gets its own document and coordinator. The switch is a local of the test, so it is
// destroyed before these two, which it was made with.
class AutoSaveSwitchTest : public ::testing::Test {
protected:
    ScreenplayDocument m_document{documentServices()};
    FakeCoordinator m_coordinator;
};

TEST_F(AutoSaveSwitchTest, TurningOnOnlyAsksAndFlipsWhenTheScriptHasMoved)
{
    NativeAutoSaveSwitch view(m_document, m_coordinator);
    // A child counts as visible only when its window is shown, so the visibility checks need this
    // first.
    view.show();
    ASSERT_TRUE(view.toggle()->isVisible());
    EXPECT_FALSE(view.toggle()->isChecked());
    EXPECT_EQ(view.toolTip().toStdString(), view.state().help.toStdString());
    EXPECT_EQ(view.height(), 38);

    QTest::mouseClick(view.toggle(), Qt::LeftButton);

    EXPECT_EQ(m_coordinator.calls, QStringList{u"on"_s});
    EXPECT_FALSE(view.toggle()->isChecked()) << "a cancelled confirmation leaves the switch off";

    // Stands for the move the coordinator would have made. No availability signal is sent here, so
    // the flip shows that the switch also follows the document's storage.
    m_document.setStorage(std::make_unique<CloudScriptStorage>(m_document.storageHost()));

    EXPECT_TRUE(view.toggle()->isChecked());
    EXPECT_EQ(view.accessibleDescription(), u"On"_s);
    EXPECT_TRUE(view.toolTip().startsWith(u"AutoSave is on."_s));
    EXPECT_EQ(m_coordinator.asked.last(), NativeScriptStorage::Cloud) << "asked for the script's current storage";

    // The label is part of the switch: a click anywhere on the row turns it.
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.label()->geometry().center());

    // The same click now asks for the opposite, because the script has moved to the cloud; the
    // list still holds the first request.
    EXPECT_EQ(m_coordinator.calls, (QStringList{u"on"_s, u"off"_s}));
}

TEST_F(AutoSaveSwitchTest, ADisabledSwitchAsksNothingAndSigningOutEmptiesIt)
{
    // Set before the switch is made, so the switch has to read the availability as it is built,
    // without a signal.
    m_coordinator.availability = Availability::unavailable(Availability::signInMessage());
    NativeAutoSaveSwitch view(m_document, m_coordinator);
    view.show();
    ASSERT_TRUE(view.toggle()->isVisible());
    EXPECT_FALSE(view.toggle()->isEnabled());

    QTest::mouseClick(view.toggle(), Qt::LeftButton);
    // The row takes clicks apart from the toggle, so disabling the toggle alone would not be
    // enough to stop this one.
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.label()->geometry().center());
    EXPECT_TRUE(m_coordinator.calls.isEmpty());

    m_coordinator.set(Availability::available());
    EXPECT_TRUE(view.toggle()->isEnabled()) << "the switch follows the coordinator";

    auto shared = std::make_shared<FakeSharedWindow>();
    // The coordinator still answers available, so it is the document's new storage alone that
    // disables the switch.
    SharedScriptStorage::moveIn(m_document, shared);
    EXPECT_FALSE(view.toggle()->isEnabled()) << "a shared script cannot be saved";
    m_document.setStorage(nullptr);

    m_coordinator.set(Availability::hidden());
    EXPECT_FALSE(view.toggle()->isVisible());
    EXPECT_FALSE(view.label()->isVisible());
    // Hiding the toggle and label would still leave a gap if the row kept its width.
    EXPECT_EQ(view.width(), 0) << "nothing shows in the toolbar";
    QTest::mouseClick(&view, Qt::LeftButton);
    // The list is never cleared in this test, so this covers every click since the start.
    EXPECT_TRUE(m_coordinator.calls.isEmpty());
}

TEST_F(AutoSaveSwitchTest, TheSignedOutCoordinatorHidesAutoSave)
{
    // The real signed-out coordinator in place of the fake, declared before the switch so that it
    // outlives it.
    const std::unique_ptr<NativeAutoSaveCoordinating> signedOut = NativeAutoSaveCoordinating::signedOut();
    NativeAutoSaveSwitch view(m_document, *signedOut);
    // Shown on purpose: in a row that was never shown the toggle would count as hidden for any
    // state, and the check below would prove nothing.
    view.show();

    EXPECT_FALSE(view.state().shown);
    EXPECT_FALSE(view.toggle()->isVisible());
}

// Only the saving of the picture is checked; how the states look is left to whoever opens it.
TEST_F(AutoSaveSwitchTest, PictureOfEveryState)
{
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&sheet);
    struct Row {
        QString caption;
        Availability availability;
        NativeScriptStorage storage;
        bool shared;
    };
    const QList<Row> rows = {
        {u"Available, this computer"_s, Availability::available(), NativeScriptStorage::ThisComputer, false},
        {u"Available, cloud"_s, Availability::available(), NativeScriptStorage::Cloud, false},
        {u"No stored sign-in"_s, Availability::unavailable(Availability::signInMessage()),
         NativeScriptStorage::ThisComputer, false},
        {u"Key not unlocked, cloud"_s, Availability::unavailable(Availability::unlockMessage()),
         NativeScriptStorage::Cloud, false},
        {u"Shared script"_s, Availability::available(), NativeScriptStorage::ThisComputer, true},
        {u"Signed out (empty)"_s, Availability::hidden(), NativeScriptStorage::ThisComputer, false},
    };
    // Held by pointer, so when a vector grows only the pointers move and the objects already given
    // to switches stay where they are.
    std::vector<std::unique_ptr<ScreenplayDocument>> documents;
    std::vector<std::unique_ptr<FakeCoordinator>> coordinators;
    for (const Row& row : rows) {
        documents.push_back(std::make_unique<ScreenplayDocument>(documentServices()));
        if (row.storage == NativeScriptStorage::Cloud)
            documents.back()->setStorage(std::make_unique<CloudScriptStorage>(documents.back()->storageHost()));
        if (row.shared)
            SharedScriptStorage::moveIn(*documents.back(), std::make_shared<FakeSharedWindow>());
        coordinators.push_back(std::make_unique<FakeCoordinator>());
        coordinators.back()->availability = row.availability;
        auto* line = new QHBoxLayout;
        auto* caption = new QLabel(row.caption, &sheet);
        caption->setFixedWidth(190);
        line->addWidget(caption);
        auto* view = new NativeAutoSaveSwitch(*documents.back(), *coordinators.back(), &sheet);
        line->addWidget(view);
        // The help is otherwise a tooltip, which a picture would not show. It is read once, which
        // is enough as nothing changes after the row is built.
        auto* help = new QLabel(view->state().help, &sheet);
        help->setWordWrap(true);
        help->setFixedWidth(360);
        line->addWidget(help);
        line->addStretch();
        column->addLayout(line);
    }
    sheet.resize(680, sheet.sizeHint().height());
    sheet.show();

    EXPECT_TRUE(sheet.grab().save(QwTest::artifactDir() + u"/autosave-switch-states.png"_s));
}

} // namespace

// The keyboard on a switch shows as a ring in the highlight colour around its track, on an on switch (whose
// track is filled in that colour) as on an off one, at both sizes; a switch without the keyboard has none.
TEST(NativeSwitchToggle, ShowsTheKeyboardWhetherOnOrOff)
{
    const struct {
        NativeSwitchToggle::Size size;
        bool on;
        const char* name;
    } cases[] = {{NativeSwitchToggle::Size::Mini, true, "switch-ring-mini-on.png"},
                 {NativeSwitchToggle::Size::Mini, false, "switch-ring-mini-off.png"},
                 {NativeSwitchToggle::Size::Regular, true, "switch-ring-regular-on.png"},
                 {NativeSwitchToggle::Size::Regular, false, "switch-ring-regular-off.png"}};
    for (const auto& c : cases) {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* before = new QLabel(u"AutoSave"_s, &window);
        // A label takes no focus by default. This one must be able to hold it, so that the toggle
        // can be pictured without the keyboard.
        before->setFocusPolicy(Qt::StrongFocus);
        auto* toggle = new NativeSwitchToggle(c.size, &window);
        toggle->setChecked(c.on);
        column->addWidget(before);
        column->addWidget(toggle);
        window.show();
        window.activateWindow();
        // Focus inside a window counts only while that window is active, so both pictures depend
        // on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        before->setFocus(Qt::MouseFocusReason);
        const QImage resting = toggle->grab().toImage();
        // Focus arrives as it does from the Tab key, which is the case the ring is for.
        toggle->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(toggle->hasFocus());
        const QImage focused = toggle->grab().toImage();
        // Saved before the ring is counted, so the picture is there to look at when the count
        // fails.
        EXPECT_TRUE(focused.save(QwTest::artifactDir() + u'/' + QString::fromLatin1(c.name)));

        // The active colours, because the window is active when both pictures are taken.
        const QRgb highlight = toggle->palette().color(QPalette::Active, QPalette::Highlight).rgb();
        // Adds up the differences of the three channels, leaving room for softened edges: a pixel
        // 19 off in each gives 57 and counts as the highlight, one 20 off in each gives 60 and
        // does not.
        const auto near = [highlight](QRgb pixel) {
            return std::abs(qRed(pixel) - qRed(highlight)) + std::abs(qGreen(pixel) - qGreen(highlight))
                + std::abs(qBlue(pixel) - qBlue(highlight))
                < 60;
        };
        int ring = 0;
        // Counts the pixels that have the highlight colour only with the keyboard there. The
        // filled track of an on switch has it in both pictures, so without the comparison it would
        // pass for a ring.
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x)
                ring += near(focused.pixel(x, y)) && !near(resting.pixel(x, y)) ? 1 : 0;
        // Width plus height is half the way round the switch. At 40 by 20 the test asks for 60 new
        // pixels, while a closed line one pixel thick along the edge would give 116, so a shorter,
        // rounded ring passes and a few stray pixels do not.
        EXPECT_GE(ring, toggle->width() + toggle->height()) << c.name << ": no plain ring";
    }
}
