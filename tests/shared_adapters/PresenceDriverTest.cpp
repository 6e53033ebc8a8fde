/*
 * Drives a presence driver by hand over an offscreen editor and a recording session, and checks
 * both directions: what it sends for the writer's caret and keys, and what its overlay shows of
 * the others. Time comes from a manual clock, so typing's end and the periodic refresh happen
 * inside advance(), while a session's state change needs settle() before it shows.
 */
#include "PresenceEditorSupport.h"

#include "shared_adapters/presence/NativePresenceOverlay.h"
#include "shared_adapters/presence/NativeSharedPresenceDriver.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

using namespace PresenceTest;
using namespace Qt::StringLiterals;

namespace {

QList<ScreenplayElement> driverScript()
{
    return {ScreenplayElement(1, u"scene"_s, u"INT. HOUSE - NIGHT"_s),
            ScreenplayElement(2, u"action"_s, u"She runs."_s)};
}

// The session here is the recording presence session and hides the base's editor session of the
// same name.
struct Driven : Editor {
    Driven()
        : Editor(driverScript())
    {
        // The base has already built the view and document, and the clock and session have their
        // initial values, so the driver gets finished objects.
        driver = std::make_unique<NativeSharedPresenceDriver>(&view(), document.get(), session, clock);
    }
    // The driver goes while the view it was given still stands; the base takes the editor down
    // afterwards.
    ~Driven() { driver.reset(); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<Session> session = std::make_shared<Session>();
    std::unique_ptr<NativeSharedPresenceDriver> driver;
};

QList<bool> typingFlags(const QList<NativePresence>& sent)
{
    QList<bool> flags;
    for (const auto& presence : sent)
        flags.append(presence.typing);
    return flags;
}

TEST(PresenceDriver, TypingShowsWhileKeysComeAndEndsOnce)
{
    Driven editor;
    editor.view().setSelectedRange({3, 0});
    editor.driver->send();
    for (int key = 0; key < 3; ++key) {
        editor.clock->advance(0.2);
        editor.driver->typed();
    }
    editor.clock->advance(1.0);
    editor.driver->send(); // a click 1 s after the last key
    editor.clock->advance(1.0);
    editor.driver->send(); // and 2 s after

    // One flag for the first send, three for the keys, and true again 1 s after the last key. The
    // next false comes from the driver itself during the second advance, and the last one from the
    // send at 2 s, which must not report typing again.
    EXPECT_EQ(typingFlags(editor.session->sent), (QList<bool>{false, true, true, true, true, false, false}));
    EXPECT_EQ(editor.session->sent.first().caret, (NativePresencePoint{1, 3}));
}

TEST(PresenceDriver, WithoutTheDocumentNothingIsSent)
{
    Driven editor;
    editor.session->set({joined("me", "Me"), joined("amy", "Amy")},
                        {NativeRosterPeer{"c1", "amy", NativePresence{{}, NativePresencePoint{2, 1}, {}, false, {}},
                                          editor.clock->now()}});
    editor.settle();
    // Something has to be shown first, or the empty overlay at the end would prove nothing.
    ASSERT_EQ(editor.driver->overlay()->placements().size(), 1);

    // The driver holds a plain pointer to this document, and the editor's view stays open without
    // it.
    editor.document.reset();
    editor.driver->send();
    editor.driver->typed();
    editor.clock->advance(2);

    EXPECT_TRUE(editor.session->sent.isEmpty());
    EXPECT_TRUE(editor.driver->overlay()->elements().isEmpty());
    EXPECT_TRUE(editor.driver->overlay()->placements().isEmpty());
}

TEST(PresenceDriver, SessionStatesAndTheRefreshKeepTheOverlayCurrent)
{
    Driven editor;
    const NativePresence atTwo{{}, NativePresencePoint{2, 1}, {}, true, {}};
    editor.session->set({joined("me", "Me"), joined("amy", "Amy")},
                        {NativeRosterPeer{"c1", "amy", atTwo, editor.clock->now()}});
    EXPECT_TRUE(editor.driver->overlay()->entries().isEmpty()); // the refresh runs at the next turn
    editor.settle();
    ASSERT_EQ(editor.driver->overlay()->entries().size(), 1);
    EXPECT_EQ(editor.driver->overlay()->typingAnnouncements(), QStringList{u"Amy is typing"_s});

    // Exactly 30 s old still counts as present.
    editor.clock->advance(30);
    EXPECT_EQ(editor.driver->overlay()->entries().size(), 1);
    editor.clock->advance(5); // quiet for 35 s: gone at the next refresh, with no state change
    EXPECT_TRUE(editor.driver->overlay()->entries().isEmpty());
}

TEST(PresenceDriver, StopRemovesTheOverlayAndEveryTimer)
{
    Driven editor;
    editor.driver->typed();
    // Turns null when the overlay is destroyed, which a plain pointer could not tell.
    QPointer<NativePresenceOverlay> overlay = editor.driver->overlay();
    // Typing is still on at this point, so a timer left running would add a closing presence to
    // this count.
    const int sent = int(editor.session->sent.size());

    editor.driver->stop();
    editor.settle();
    editor.clock->advance(60);

    EXPECT_TRUE(overlay.isNull());
    EXPECT_EQ(editor.clock->pendingCount(), 0);
    EXPECT_EQ(editor.session->sent.size(), sent);
    EXPECT_TRUE(editor.view().viewport()->findChildren<NativePresenceOverlay*>().isEmpty());
}

} // namespace
