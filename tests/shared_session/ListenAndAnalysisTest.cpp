/*
 * Checks when listening and analysis are hidden for a document, using a fake shared window in
 * place of a real session. Moving the window into the document makes the object under test watch
 * it; publish() then changes the session's value and calls the watchers, which leads to a new
 * hidden() answer. The session's value decides when there is one, otherwise the row's, and a
 * refusal by the server hides both on top of that.
 */
#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocument.h"
#include "document/DocumentSharedWindow.h"
#include "shared_adapters/storage/SharedScriptStorage.h"
#include "shared_session/NativeSharedListenAndAnalysis.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A shared window whose session's permission the test sets; a reopen is a new session value.
class FakeSharedWindow final : public DocumentSharedWindow {
public:
    explicit FakeSharedWindow(bool row)
        : row(row)
    {}

    const NativeSharedPolicyReading& policy() const override { return m_policy; }
    QString statusLabel() const override { return {}; }
    void observe(QObject*) override {}
    QCoro::Task<bool> asksBeforeClosing() override { co_return false; }
    QCoro::Task<void> close() override { co_return; }

    bool rowAllowsListenAndAnalysis() const override { return row; }
    std::optional<bool> sessionAllowsListenAndAnalysis() const override { return session; }
    std::function<void()> watchSession(std::function<void()> changed) override
    {
        // Numbers are not reused, so stopping an old watch twice or late cannot remove a newer
        // one. The returned function points back at this window and must not be called after the
        // window is gone.
        const int number = ++m_next;
        m_watchers[number] = std::move(changed);
        return [this, number] { m_watchers.erase(number); };
    }
    void refetchRow() override { ++refetches; }

    // The session publishes a value (or a new session replaces it), and the watchers hear of it.
    void publish(std::optional<bool> allowed)
    {
        // Set before the watchers run, because they are told only that something changed and have
        // to read the value back.
        session = allowed;
        ++publications;
        // Loops over a copy, so a watcher may stop its own watch or add another without breaking
        // the iteration.
        for (const auto& [number, watcher] : std::map(m_watchers))
            watcher();
    }
    int watchers() const { return int(m_watchers.size()); }

    bool row;
    // Empty means no session has reported yet, which is different from a session that forbids.
    std::optional<bool> session;
    int refetches = 0;
    int publications = 0;

private:
    NativeSharedPolicyReading m_policy;
    std::map<int, std::function<void()>> m_watchers;
    int m_next = 0;
};

struct Switch {
    // Declared before `listen`, so it is destroyed after the object that follows it.
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    NativeSharedListenAndAnalysis listen;
    int changes = 0;

    Switch()
    {
        // Connected before follow(), so a change signalled while following would be counted too.
        QObject::connect(&listen, &NativeSharedListenAndAnalysis::hiddenChanged, &listen, [this] { ++changes; });
        listen.follow(&document);
    }
};

TEST(ListenAndAnalysis, APrivateScriptNeverHidesThem)
{
    Switch s;
    EXPECT_FALSE(s.listen.hidden());
    // With no shared window there is nothing for a refusal to apply to, so it is ignored.
    s.listen.refusedByServer();
    EXPECT_FALSE(s.listen.hidden());
    EXPECT_EQ(s.changes, 0);
}

TEST(ListenAndAnalysis, TheSessionsPermissionWinsOverTheRowsAndARefusalHoldsUntilItArrivesAsAllowed)
{
    const struct {
        const char* name;
        bool row;
        std::optional<bool> session;
        bool hidden;
    } cases[] = {
        {"row and session allow", true, true, false},
        {"row allows, no session yet", true, std::nullopt, false},
        {"row forbids, no session yet", false, std::nullopt, true},
        {"row forbids, session allows", false, true, false},
        {"row allows, session forbids", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Switch s;
        auto window = std::make_shared<FakeSharedWindow>(c.row);
        // Set directly rather than published, so the value is already there when the window moves
        // in.
        window->session = c.session;
        SharedScriptStorage::moveIn(s.document, window);
        EXPECT_EQ(s.listen.hidden(), c.hidden);
    }

    Switch s;
    auto window = std::make_shared<FakeSharedWindow>(true);
    window->session = true;
    SharedScriptStorage::moveIn(s.document, window);
    ASSERT_FALSE(s.listen.hidden());

    // The owner turns them off and on again.
    window->publish(false);
    EXPECT_TRUE(s.listen.hidden());
    window->publish(true);
    EXPECT_FALSE(s.listen.hidden());

    // Refused by the service: hidden at once, the row fetched again, and hidden while the value stays.
    s.listen.refusedByServer();
    EXPECT_TRUE(s.listen.hidden());
    EXPECT_EQ(window->refetches, 1);
    // The value was already true when the refusal came, so another true does not lift it. It has
    // to go to false and then back to true.
    window->publish(true);
    EXPECT_TRUE(s.listen.hidden());
    window->publish(false);
    EXPECT_TRUE(s.listen.hidden());
    window->publish(true);
    EXPECT_FALSE(s.listen.hidden());
    // Each real change told once, never an unchanged value.
    EXPECT_EQ(s.changes, 4);
}

TEST(ListenAndAnalysis, TheWindowGoingAwayClearsEverything)
{
    Switch s;
    auto window = std::make_shared<FakeSharedWindow>(false);
    SharedScriptStorage::moveIn(s.document, window);
    s.listen.refusedByServer();
    ASSERT_TRUE(s.listen.hidden());
    EXPECT_EQ(window->watchers(), 1);

    s.document.setStorage(nullptr);
    EXPECT_FALSE(s.listen.hidden());
    EXPECT_EQ(window->watchers(), 0);
    // Comes while no window is there. If it were remembered, the next window would start hidden
    // although its row allows both.
    s.listen.refusedByServer();
    EXPECT_FALSE(s.listen.hidden());

    // A new window starts without the old refusal, and following another document drops the old watch.
    auto next = std::make_shared<FakeSharedWindow>(true);
    SharedScriptStorage::moveIn(s.document, next);
    EXPECT_FALSE(s.listen.hidden());
    ScreenplayDocument other{ScreenplayDocumentServices{}};
    s.listen.follow(&other);
    // The test and the first document still hold this window, so the watch was ended by follow()
    // and not by the window's destruction.
    EXPECT_EQ(next->watchers(), 0);
    EXPECT_FALSE(s.listen.hidden());
}

} // namespace
