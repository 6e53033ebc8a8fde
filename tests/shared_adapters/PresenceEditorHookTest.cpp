/*
 * Checks the path from the editor's own events to the presence driver, which the test never calls
 * itself. A document is moved into a shared window, the open editor asks that window for its
 * presence, and a caret move and a key press must then turn up in the recording session. The
 * window counts the drivers it makes, which shows whether edits keep the first one.
 */
#include "PresenceEditorSupport.h"

#include "shared_adapters/presence/NativeSharedPresenceDriver.h"

#include "document/NativeSharedPolicyReading.h"
#include "editor/NativeScreenplayEditorCoordinator.h"
#include "editor/ScreenplaySharedDrivers.h"
#include "shared_adapters/storage/SharedScriptStorage.h"
#include "support/ManualClock.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace PresenceTest;
using namespace Qt::StringLiterals;

namespace {

// A shared window whose presence is a real driver over a test session.
class Window final : public DocumentSharedWindow, public NativeSharedEditorWindow {
public:
    explicit Window(ScreenplayDocument& document)
        : m_document(document)
    {
        reading.update(NativeSharedAccess::Edit, true, false);
    }

    const NativeSharedPolicyReading& policy() const override { return reading; }
    QString statusLabel() const override { return u"Live"_s; }
    void observe(QObject*) override {}
    QCoro::Task<bool> asksBeforeClosing() override { co_return false; }
    QCoro::Task<void> close() override { co_return; }

    // The address serves as the session's identity, and it stays the same because the window never
    // replaces its session.
    const void* session() const override { return presenceSession.get(); }
    std::unique_ptr<ScreenplaySharedPresence> makePresence(ScreenplayTextView& textView) override
    {
        ++made;
        // The driver gets plain pointers to the view and the document but shares the session and
        // clock, which lets the test read and advance them from outside.
        return std::make_unique<NativeSharedPresenceDriver>(&textView, &m_document, presenceSession, clock);
    }
    const void* attribution() const override { return nullptr; }
    std::unique_ptr<ScreenplayAuthorColors> makeAuthorColors(ScreenplayTextView&) override { return nullptr; }

    NativeSharedPolicyReading reading;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<Session> presenceSession = std::make_shared<Session>();
    int made = 0;

private:
    // Held by reference, so the document has to outlive the window's use of it.
    ScreenplayDocument& m_document;
};

TEST(PresenceEditorHooks, TheEditorsCaretAndKeysReachThePresenceDriver)
{
    Editor editor({ScreenplayElement(1, u"action"_s, u"The door opens."_s)});
    auto window = std::make_shared<Window>(*editor.document);
    // The editor is already open, so presence has to attach to it after the fact.
    SharedScriptStorage::moveIn(*editor.document, window);
    editor.settle();
    ASSERT_EQ(window->made, 1);

    editor.view().setSelectedRange({4, 0});
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, u"x"_s);
    // Sent to the view as a real key event: the x goes in at offset 4 and leaves the caret at 5.
    QCoreApplication::sendEvent(&editor.view(), &key);
    editor.settle();
    // Longer than typing lasts after a key, so the driver itself sends the closing presence.
    window->clock->advance(2);
    editor.settle();

    const auto& sent = window->presenceSession->sent;
    // At least the caret move, the key and the end of typing. Repeated presences are allowed, so
    // the count is a lower bound.
    ASSERT_GE(sent.size(), 3);
    EXPECT_EQ(sent.first().caret, (NativePresencePoint{1, 4}));
    EXPECT_FALSE(sent.first().typing);
    bool typed = false;
    for (const auto& presence : sent)
        typed = typed || (presence.typing && presence.caret == NativePresencePoint{1, 5});
    EXPECT_TRUE(typed);
    EXPECT_FALSE(sent.last().typing);
    EXPECT_EQ(window->made, 1); // the document's changes attach again and keep the driver
}

} // namespace
