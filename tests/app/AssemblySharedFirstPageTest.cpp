// A shared script opened with nothing of it on this computer shows its first page while the rest is read:
// the window takes no typing and says it is opening until the opened script replaces the page, and then
// takes typing as ever. The writer's other computer (the shared harness) shares the script first.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellAccount.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellSharedLibrary.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "document/ScreenplayDocument.h"
#include "editor/ScreenplayTextView.h"
#include "service/encryption/NativeEncryptionController.h"
#include "shared_library/NativeSharedLibrary.h"
#include "shared_window/NativeSharedWindow.h"
#include "support/ReferenceService.h"
#include "support/SharedHarness.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sharedfirstpage {

using namespace AppTest;

const QString ScriptId = u"5d1f3a92-7c4e-4b06-8a2d-9e0f1b2c3d4a"_s;
constexpr quint32 KeySeed = 4127;
constexpr int Wait = 30'000;

QStringList texts(const ScreenplayDocument& document)
{
    QStringList found;
    for (const ScreenplayElement& element : document.model().elements)
        found.append(element.text());
    return found;
}

NativeSharedWindow* firstSharedWindow()
{
    const QList<DocumentSharedWindow*> windows = objects().cloudSync().coordinator().sharedWindows();
    return windows.isEmpty() ? nullptr : dynamic_cast<NativeSharedWindow*>(windows.first());
}

ScreenplayDocumentWindow* documentWindow(const NativeSharedWindow& window)
{
    ScreenplayDocument* document = window.document();
    if (!document || document->windows().main().isEmpty())
        return nullptr;
    return qobject_cast<ScreenplayDocumentWindow*>(document->windows().main().first());
}

class AssemblySharedFirstPage : public ::testing::Test {
protected:
    ReferenceService service;
    ApplicationAssembly assembly{{.service = &service, .signedInAs = u"ada@example.org"_s, .accountKeySeed = KeySeed}};
};

TEST_F(AssemblySharedFirstPage, TheFirstPageShowsWithoutTakingTypingUntilTheOpenedScriptReplacesIt)
{
    {
        SharedHarness other(service.baseUrl(), {assembly.token(), assembly.userId()}, ScriptId, KeySeed,
                            SharedHarness::Clock::system, {u"--share"_s, u"ada@example.org"_s});
        ASSERT_EQ(other.ready(), u"ready"_s);
    }
    assembly.launch();
    ASSERT_TRUE(signedInAndUnlocked(Wait));
    ASSERT_TRUE(QTest::qWaitFor([] { return listed(ScriptId).has_value(); }, Wait));
    // The rows since the snapshot are held back: the opening stands after its first page until they come.
    const QByteArray changes = "/api/shared-documents/" + ScriptId.toUtf8() + "/changes*";
    service.addFault({.method = "GET", .path = changes, .hold = true});

    objects().sharedLibrary().open({ScriptId, {}, {}, false});
    ASSERT_EQ(service.waitForHeld(1).size(), 1);
    NativeSharedWindow* window = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window = firstSharedWindow();
            return window && documentWindow(*window) && window->document()->model().elements.size() > 0;
        },
        Wait));
    ScreenplayDocument* document = window->document();
    ScreenplayDocumentWindow* shown = documentWindow(*window);
    shown->resize(1100, 720);
    auto* text = shown->findChild<ScreenplayTextView*>();
    ASSERT_TRUE(text);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->toPlainText().contains(u"INT. HARBOUR OFFICE - NIGHT"_s); }, Wait));
    settle();
    const QStringList firstPage = texts(*document);
    EXPECT_EQ(firstPage.value(0), u"INT. HARBOUR OFFICE - NIGHT"_s);
    EXPECT_FALSE(window->binding());
    EXPECT_FALSE(window->editable());
    EXPECT_EQ(window->statusLabel(), u"Opening"_s);
    EXPECT_FALSE(text->isEditable());
    ASSERT_TRUE(shown->grab().save(artifact(u"shared-first-page-opening.png"_s)));

    // Typing meets a window that takes none of it.
    shown->activateWindow();
    text->setFocus();
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(text, u" Typed too soon."_s);
    settle();
    EXPECT_EQ(texts(*document), firstPage);
    EXPECT_FALSE(text->toPlainText().contains(u"Typed too soon."_s));
    ASSERT_TRUE(shown->grab().save(artifact(u"shared-first-page-typed-into.png"_s)));

    // The rows come, the opened script replaces the page and the window takes typing.
    ASSERT_EQ(service.release(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->binding() && window->editable() && text->isEditable(); }, Wait));
    EXPECT_FALSE(texts(*document).join(u'\n').contains(u"Typed too soon."_s));
    EXPECT_EQ(texts(*document).value(0), u"INT. HARBOUR OFFICE - NIGHT"_s);
    EXPECT_NE(window->statusLabel(), u"Opening"_s);
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(text, u" Typed once open."_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts(*document).join(u'\n').contains(u"Typed once open."_s); }, Wait));
    settle();
    ASSERT_TRUE(shown->grab().save(artifact(u"shared-first-page-opened.png"_s)));
}

} // namespace sharedfirstpage
