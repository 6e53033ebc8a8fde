// A shared script opened again in the writer's next application, after her other computer added a line
// to it: the next opening reads the script from this computer's record, then pulls the rows since. Until
// that pull ends the script's lines are not read, and the window's editor, which starts with one blank
// line, must not have that line written into the shared script above the script's own first line.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellAccount.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellSharedLibrary.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "document/ScreenplayDocument.h"
#include "editor/ScreenplayTextView.h"
#include "service/encryption/NativeEncryptionController.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared_adapters/binding/NativeSharedEditorBinding.h"
#include "shared_session/NativeSharedEngines.h"
#include "shared_session/NativeSharedSession.h"
#include "shared_window/NativeSharedWindow.h"
#include "support/ReferenceService.h"
#include "support/SharedHarness.h"
#include "support/TaskWait.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sharedreturn {

using namespace AppTest;

const QString ScriptId = u"9c3b5d71-2e4f-4a60-8b7c-1d2e3f4a5b6c"_s;
constexpr quint32 KeySeed = 4127;
constexpr int Wait = 30'000;

const QString Typed = u" Gulls wheel over the quay."_s;
const QString Added = u"The tide turns."_s;
// The script as the other computer shares it, with the writer's words typed at its end and the other
// computer's line after it.
const QStringList Whole{u"INT. HARBOUR OFFICE - NIGHT"_s, u"Rain drums on the roof."_s,
                        u"Ida reads the letter again."_s + Typed, Added};

// The lines of the window's text view, as the writer sees them.
QStringList shownLines(const ScreenplayTextView& text)
{
    QStringList lines;
    for (QTextBlock block = text.document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

QString json(const QStringList& lines)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(lines)).toJson(QJsonDocument::Compact));
}

class AssemblySharedReturn : public ::testing::Test {
protected:
    // Launched, the account key unlocked and the script listed, then opened as a click on its row does.
    static void launchAndOpen(ApplicationAssembly& assembly)
    {
        assembly.launch();
        ASSERT_TRUE(signedInAndUnlocked(Wait));
        ASSERT_TRUE(QTest::qWaitFor([] { return listed(ScriptId).has_value(); }, Wait));
        objects().sharedLibrary().open({ScriptId, {}, {}, false});
    }

    // The shared window once it is bound to the script with its script window.
    static NativeSharedWindow* boundWindow() { return boundSharedWindow(Wait); }

    static ScreenplayDocumentWindow* scriptWindow(NativeSharedWindow& window)
    {
        return qobject_cast<ScreenplayDocumentWindow*>(window.document()->windows().main().first());
    }

    // Whether the window's binding and its session hold nothing the service has not taken.
    static bool allSent(NativeSharedWindow& window)
    {
        const NativeSharedSessionState& state = window.currentSession()->state();
        return !window.binding()->hasUnsent() && !window.binding()->inFlight() && state.durable && !state.holdsUnsent
            && state.status == NativeSharedSyncStatus::saved;
    }

    // The writer's other computer shares the script; her application opens it, she types at its end and
    // quits once the service holds what she typed.
    void writerTypesAndQuits()
    {
        ApplicationAssembly first(edges);
        writer = {first.token(), first.userId()};
        {
            SharedHarness other(service.baseUrl(), writer, ScriptId, KeySeed, SharedHarness::Clock::system,
                                {u"--share"_s, u"ada@example.org"_s});
            ASSERT_EQ(other.ready(), u"ready"_s);
        }
        ASSERT_NO_FATAL_FAILURE(launchAndOpen(first));
        NativeSharedWindow* window = boundWindow();
        ASSERT_TRUE(window);
        ScreenplayDocumentWindow* shown = scriptWindow(*window);
        auto* text = shown ? shown->findChild<ScreenplayTextView*>() : nullptr;
        ASSERT_TRUE(text);
        shown->activateWindow();
        text->setFocus();
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(text, Typed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return allSent(*window); }, Wait));
        ASSERT_EQ(shownLines(*text), Whole.first(3));
        record = NativeSharedEngines::storeDirectory(writer.userId) + u"/Records/"_s + ScriptId + u".json"_s;
    }

    // The other computer adds a line at the script's end, and closes it once the service holds it.
    void otherComputerAddsALine()
    {
        SharedHarness other(service.baseUrl(), writer, ScriptId, KeySeed, SharedHarness::Clock::system);
        ASSERT_EQ(other.ready(), u"ready"_s);
        for (const QString& command : QStringList{u"key Ctrl+End"_s, u"key Return"_s, u"type "_s + Added,
                                                  u"wait busy? => 0 0 0"_s, u"wait engine? => "_s + json(Whole)})
            ASSERT_TRUE(other.ask(command)) << other.failed.toStdString();
    }

    QTemporaryDir data;
    ReferenceService service{{data.filePath(u"service.sqlite"_s), true}};
    const ApplicationAssembly::Edges edges{
        .service = &service, .signedInAs = u"ada@example.org"_s, .accountKeySeed = KeySeed};
    SharedHarness::Writer writer;
    QString record;
};

struct PullCase {
    const char* name;
    bool answered; // false: the held pull closes unanswered, as when the link drops during the opening
};

class AssemblySharedReturnPull : public AssemblySharedReturn, public ::testing::WithParamInterface<PullCase> {};

// The next application opens the script while the service holds the pull of the rows since its record;
// the pull is answered, or lost (the script then opens from its record and the rows come with the next
// pull). The writer sees the script's own lines, her words and the other computer's line once each, no
// empty line above them, and the shared script holds the same.
TEST_P(AssemblySharedReturnPull, TheReopenedScriptShowsItsOwnLinesOnceWithNoBlankLineAbove)
{
    ASSERT_NO_FATAL_FAILURE(writerTypesAndQuits());
    ASSERT_TRUE(QFileInfo(record).isFile()) << "the application kept its record of the script";
    ASSERT_NO_FATAL_FAILURE(otherComputerAddsALine());

    ApplicationAssembly next(edges);
    service.addFault(
        {.method = "GET", .path = "/api/shared-documents/" + ScriptId.toUtf8() + "/changes*", .hold = true});
    ASSERT_NO_FATAL_FAILURE(launchAndOpen(next));
    ASSERT_EQ(service.waitForHeld(1).size(), 1);
    ASSERT_EQ(service.release(1, GetParam().answered), 1);

    NativeSharedWindow* window = boundWindow();
    ASSERT_TRUE(window);
    ScreenplayDocumentWindow* shown = scriptWindow(*window);
    auto* text = shown ? shown->findChild<ScreenplayTextView*>() : nullptr;
    ASSERT_TRUE(text);
    shown->resize(1100, 760);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownLines(*text).contains(Added) && allSent(*window); }, Wait))
        << shownLines(*text).join(u" | "_s).toStdString();
    settle();
    EXPECT_EQ(shownLines(*text), Whole);
    QStringList held;
    for (const NativeVisibleElement& line : waitForTask(window->currentSession()->engine()->visibleElements()))
        held.append(line.element.text());
    EXPECT_EQ(held, Whole);
    ASSERT_TRUE(shown->grab().save(artifact(u"shared-reopened-"_s + QString::fromLatin1(GetParam().name) + u".png"_s)));

    // What the service holds, as the other computer reads it.
    SharedHarness other(service.baseUrl(), writer, ScriptId, KeySeed, SharedHarness::Clock::system);
    ASSERT_EQ(other.ready(), u"ready"_s);
    EXPECT_TRUE(other.ask(u"wait engine? => "_s + json(Whole))) << other.failed.toStdString();
}

void PrintTo(const PullCase& pull, std::ostream* out)
{
    *out << pull.name;
}

INSTANTIATE_TEST_SUITE_P(, AssemblySharedReturnPull,
                         ::testing::Values(PullCase{"answered", true}, PullCase{"lost", false}),
                         [](const ::testing::TestParamInfo<PullCase>& info) { return info.param.name; });

// The writer's first opening of the script on this computer finds the service failing its snapshot: the
// window shows, waiting for the script, until a later pull opens it again, while the service holds that
// opening's pull of rows. The window shows the script's own lines, no blank line above them, and the
// shared script holds no line the waiting editor had.
TEST_F(AssemblySharedReturn, AWindowWaitingForAFailedOpeningShowsTheScriptOnceALaterPullOpensIt)
{
    ApplicationAssembly assembly(edges);
    writer = {assembly.token(), assembly.userId()};
    {
        SharedHarness other(service.baseUrl(), writer, ScriptId, KeySeed, SharedHarness::Clock::system,
                            {u"--share"_s, u"ada@example.org"_s});
        ASSERT_EQ(other.ready(), u"ready"_s);
    }
    const QByteArray script = "/api/shared-documents/" + ScriptId.toUtf8();
    service.addFault({.method = "GET", .path = script + "/snapshot", .status = 503});
    service.addFault({.method = "GET", .path = script + "/changes*", .hold = true});
    ASSERT_NO_FATAL_FAILURE(launchAndOpen(assembly));

    // The held pull is the second opening's: the first ended without the script, and its window waits.
    ASSERT_EQ(service.waitForHeld(1).size(), 1);
    NativeCloudSyncCoordinator& coordinator = objects().cloudSync().coordinator();
    NativeSharedWindow* window = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<DocumentSharedWindow*> windows = coordinator.sharedWindows();
            window = windows.isEmpty() ? nullptr : dynamic_cast<NativeSharedWindow*>(windows.first());
            return window && window->currentSession()->state().status == NativeSharedSyncStatus::opening;
        },
        Wait));
    EXPECT_FALSE(window->binding()) << "no script to bind to while the opening is under way";
    ASSERT_EQ(service.release(), 1);

    ASSERT_EQ(boundWindow(), window);
    ScreenplayDocumentWindow* shown = scriptWindow(*window);
    auto* text = shown ? shown->findChild<ScreenplayTextView*>() : nullptr;
    ASSERT_TRUE(text);
    shown->resize(1100, 760);
    ASSERT_TRUE(QTest::qWaitFor([&] { return allSent(*window); }, Wait));
    settle();
    const QStringList shared = Whole.first(2) << u"Ida reads the letter again."_s;
    EXPECT_EQ(shownLines(*text), shared);
    QStringList held;
    for (const NativeVisibleElement& line : waitForTask(window->currentSession()->engine()->visibleElements()))
        held.append(line.element.text());
    EXPECT_EQ(held, shared);
    ASSERT_TRUE(shown->grab().save(artifact(u"shared-opened-by-a-later-pull.png"_s)));

    SharedHarness other(service.baseUrl(), writer, ScriptId, KeySeed, SharedHarness::Clock::system);
    ASSERT_EQ(other.ready(), u"ready"_s);
    EXPECT_TRUE(other.ask(u"wait engine? => "_s + json(shared))) << other.failed.toStdString();
}

} // namespace sharedreturn
