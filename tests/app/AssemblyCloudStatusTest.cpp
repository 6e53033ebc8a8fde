// What an open private cloud script's window says of its sync, as the application assembles it, while the
// account cannot seal its changes: after the service asks for an update (426) or ends the session (401) the
// status names the account's state, never "Saving…"; once the service answers again and the account is
// unlocked, what was typed meanwhile reaches the service and the status reads saved.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellApp.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellMenuCommands.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "cloud/sync/NativeCloudScriptSync.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/documents/NativeSealedDocument.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "service/encryption/NativeEncryptionController.h"
#include "support/ReferenceService.h"
#include "support/TestPaths.h"
#include "window/DocumentSaveStatus.h"
#include "window/NativeCloudSyncStatusLabel.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAction>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace cs {

using namespace AppTest;

constexpr int Wait = 30'000;
constexpr quint32 KeySeed = 78;
using Kind = NativeEncryptionController::Status::Kind;
using SyncKind = NativeCloudScriptSyncStatus::Kind;

// Whether the script's sync object is still handing submissions to its engine.
bool pumping(const ScreenplayDocument& document)
{
    const auto* sync = CloudScriptStorage::syncOf(document);
    return sync && sync->isPumping();
}

// Whether the status label's title is shown whole: laid out at least as wide as its text asks.
bool titleShowsWhole(const NativeCloudSyncStatusLabel& label)
{
    for (const QLabel* title : label.findChildren<QLabel*>())
        if (title->text() == label.shown().title)
            return title->isVisible() && title->width() >= title->sizeHint().width()
                && label.width() >= label.sizeHint().width();
    return false;
}

} // namespace cs

// The service's answer that stops the account's sealing, what the encryption controller's status becomes, and
// what the window's sync status then says.
struct AccountStops {
    int status;
    cs::Kind becomes;
    cs::SyncKind shows;
    const char* name;

    friend void PrintTo(const AccountStops& stops, std::ostream* out) { *out << stops.name; }
};

class AssemblyCloudStatus : public testing::TestWithParam<AccountStops> {};

TEST_P(AssemblyCloudStatus, TheWindowSaysWhyNothingIsSavedAndSavesOnceTheAccountIsBack)
{
    const AccountStops stops = GetParam();
    ReferenceService service;
    ApplicationAssembly assembly{
        {.service = &service, .signedInAs = u"ada@example.org"_s, .accountKeySeed = cs::KeySeed}};
    QuirewellApp& app = assembly.launch();
    ASSERT_TRUE(QTest::qWaitFor([] { return cs::encryption().status().is(cs::Kind::unlocked); }, cs::Wait));
    ScreenplayDocument* document = cs::newScreenplay(app);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->storage(), NativeScriptStorage::Cloud);
    const QString documentId = document->model().id;
    ScreenplayDocumentWindow* window = cs::windowOf(*document);
    ASSERT_TRUE(window);
    window->resize(900, 640);
    window->show();
    auto* saveStatus = window->findChild<DocumentSaveStatus*>();
    ASSERT_TRUE(saveStatus);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saveStatus->syncLabel(); }, cs::Wait));
    NativeCloudSyncStatusLabel* label = saveStatus->syncLabel();
    const auto shows = [&](cs::SyncKind kind) {
        const NativeCloudScriptSyncStatus status{kind, {}};
        return label->shown().title == status.label() && label->shown().toolTip.startsWith(status.detail());
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(cs::SyncKind::Saved); }, cs::Wait))
        << label->shown().title.toStdString();

    // Every call of the service answers so from now on; the account hears it.
    service.addFault({.path = "/api/*", .count = 100'000, .status = stops.status});
    cs::encryption().refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cs::encryption().status().is(stops.becomes); }, cs::Wait))
        << int(cs::encryption().status().kind);

    // The seal the typing arms finds no key: the window says why, and the pass that follows, with nothing
    // in the outbox, does not turn that into "Saving…".
    cs::type(*document, u"The map is in the lighthouse"_s);
    ASSERT_TRUE(document->isEdited());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(stops.shows) && !cs::pumping(*document); }, cs::Wait))
        << "the window reads \"" << label->shown().title.toStdString()
        << "\": " << label->shown().toolTip.toStdString();
    // The status bar lays the new title out on a later turn: once it has, the title is not clipped.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cs::titleShowsWhole(*label); }, cs::Wait)) << "the status is not clipped";
    cs::savePicture(*window, u"cloud-status-"_s + QString::fromLatin1(stops.name) + u".png"_s);
    EXPECT_TRUE(document->isEdited()) << "nothing claims the typed text is saved";

    // The service answers again and the account is unlocked: what waited is sealed and reaches the service.
    service.clearFaults();
    cs::encryption().refresh();
    ASSERT_TRUE(QTest::qWaitFor([] { return cs::encryption().status().is(cs::Kind::unlocked); }, cs::Wait))
        << int(cs::encryption().status().kind);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return cs::serviceHolds(service, assembly, cs::KeySeed, documentId, u"map is in the lighthouse"_s); },
        cs::Wait))
        << "what was typed while the account could not seal reached the service";
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(cs::SyncKind::Saved) && !document->isEdited(); }, cs::Wait))
        << "the window reads \"" << label->shown().title.toStdString() << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    , AssemblyCloudStatus,
    testing::Values(AccountStops{426, cs::Kind::updateRequired, cs::SyncKind::NeedsUpdate, "UpdateRequired"},
                    AccountStops{401, cs::Kind::inactive, cs::SyncKind::SignedOut, "SessionEnded"}),
    [](const testing::TestParamInfo<AccountStops>& info) { return std::string(info.param.name); });
