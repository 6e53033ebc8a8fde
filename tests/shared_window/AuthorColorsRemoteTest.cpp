#include "WindowTestSupport.h"

#include "shared/SharedModelTestSupport.h"

#include "editor/ScreenplayTextView.h"
#include "shared_authorship/NativeAttributionModel.h"
#include "shared_authorship_views/NativeAuthorColorsOverlay.h"
#include "shared_authorship_views/NativeTextGeometry.h"
#include "support/TaskWait.h"

#include <QJsonArray>
#include <QTextBlock>

namespace {

// Ada has the script open in a window with author colours on; Ben, a member, writes in his own session
// against the same service, and Ada's engine pulls his change.
class AuthorColorsRemote : public SharedWindowTest {
protected:
    void SetUp() override
    {
        SharedWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        const auto invited =
            service.sendJson("POST", "/api/shared-documents/" + ScriptId.toLatin1() + "/members",
                             {{QStringLiteral("emails"), QJsonArray{QStringLiteral("ben@example.com")}},
                              {QStringLiteral("role"), QStringLiteral("editor")}},
                             ada.token);
        ASSERT_EQ(invited.status, 200) << invited.body.constData();
        // The invitation becomes a membership with Ben's first fetch of the row.
        ASSERT_EQ(service.sendJson("GET", "/api/shared-documents", {}, ben.token).status, 200);
        benParts.baseURL = service.baseUrl();
        benParts.token = ben.token;
        NativeSharedSession::OpenArguments arguments;
        arguments.parts = benParts.parts(sharedRow(ScriptId), ben.userId);
        arguments.identity = [userId =
                                  ben.userId]() -> QCoro::Task<NativeSharedSession::Result<NativeIdentityKeyPair>> {
            co_return identityOf(userId);
        };
        auto opened = waitForTask(NativeSharedSession::open(std::move(arguments)));
        ASSERT_TRUE(opened) << "Ben's session did not open";
        bens = opened->session;
        // Ada's session hears of Ben's membership.
        waitForTask(session->engine()->pull());
        drain();
    }

    void TearDown() override
    {
        if (bens && !bens->isClosed())
            waitForTask(bens->close());
        SharedWindowTest::TearDown();
    }

    // Ben adds a line after the last one and sends it; Ada's engine takes it in.
    void benAdds(const ScreenplayElement& added)
    {
        QList<ScreenplayElement> before;
        for (const auto& visible : waitForTask(bens->engine()->visibleElements()))
            before.append(visible.element);
        auto after = before;
        after.append(added);
        ASSERT_TRUE(waitForTask(bens->edit(
            {NativeSharedEdit::Elements{before, after, waitForTask(bens->engine()->heads()), std::nullopt, false}})));
        waitForTask(bens->engine()->flush());
        waitForTask(session->engine()->pull());
    }

    // The rectangles painted over the line of the block, in the overlay's coordinates.
    static QList<QRectF> paintedOver(NativeAuthorColorsOverlay& overlay, ScreenplayTextView& text, int block)
    {
        overlay.repaint();
        const QTextBlock shown = text.document()->findBlockByNumber(block);
        if (!shown.isValid())
            return {};
        const auto band =
            NativeTextGeometry::bounds(text, shown.position(), shown.position() + std::max(shown.length() - 1, 1));
        if (!band)
            return {};
        // The overlay lies over the text view's viewport at its origin.
        const double middle = overlay.mapFrom(text.viewport(), band->center().toPoint()).y();
        QList<QRectF> over;
        for (const QRectF& rect : overlay.filled()) {
            if (rect.top() <= middle && middle <= rect.bottom())
                over.append(rect);
        }
        return over;
    }

    ReferenceService::Account ben = service.signIn(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
    SessionParts benParts;
    std::shared_ptr<NativeSharedSession> bens;
};

// A line another writer adds while the colours are on is tinted as it arrives, without turning them off and on.
TEST_F(AuthorColorsRemote, AnotherWritersNewLineIsTintedWhenItArrives)
{
    const auto doc = document(true);
    NativeSharedWindow::becomeShared(*doc, session, sharedRow(ScriptId), engines, hooks, opened());
    NativeSharedWindow* window = NativeSharedWindow::of(*doc);
    auto* shown = showWindow(*doc);
    ASSERT_TRUE(shown);
    auto* text = shown->findChild<ScreenplayTextView*>();
    ASSERT_TRUE(text);
    window->attributionModel()->setAuthorColors(true);
    drain();
    NativeAuthorColorsOverlay* overlay = nullptr;
    for (auto* found : shown->findChildren<NativeAuthorColorsOverlay*>()) {
        if (found->isVisible())
            overlay = found;
    }
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paintedOver(*overlay, *text, 0).isEmpty(); }))
        << "the first line is tinted once the colours are on";

    const QString added = QStringLiteral("Ben writes a line of his own.");
    benAdds(line(1'000'000'002, added));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return text->document()->blockCount() == 2 && text->document()->lastBlock().text() == added;
    })) << "Ben's line reaches Ada's window";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !paintedOver(*overlay, *text, 1).isEmpty(); }))
        << "Ben's new line is tinted without the switch being turned";
    const QList<QRectF> first = paintedOver(*overlay, *text, 0);
    EXPECT_FALSE(first.isEmpty()) << "the line that was there stays tinted";
    EXPECT_TRUE(shown->grab().save(artifact(QStringLiteral("author-colors-remote-line.png"))));

    waitForTask(window->close());
    doc->close();
}

} // namespace
