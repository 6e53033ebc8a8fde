#pragma once

#include <QDeadlineTimer>

// A shared script at the reference service (Ada shared it), Ada's session over real parts on a manual
// clock, and documents to bind to it.

#include "shared/engine/EngineLogSupport.h"
#include "shared_session/SessionTestSupport.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"

#include "document/ScreenplayDocument.h"
#include "layout/ScreenplayMeasure.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared_session/NativeSharedEngines.h"
#include "shared_window/NativeSharedWindow.h"
#include "window/ScreenplayDocumentAlerts.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayDocumentWindowMaker.h"
#include "window/ScreenplayWindowServices.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SharedWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto api =
            std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{});
        const NativeFirstShareUpload share{
            ScriptId,    1, QStringLiteral("wrap-ada"), sealSnapshot(start.saved, ada.userId), QStringLiteral("meta"),
            std::nullopt};
        ASSERT_TRUE(waitForTask(api->share(share, ada.token)));
        parts.baseURL = service.baseUrl();
        parts.token = ada.token;
        engines = NativeSharedEngines::make(
            [this](NativeSharedLibraryRow row, QString userId) -> QCoro::Task<NativeSharedEngines::Result> {
                NativeSharedSession::OpenArguments arguments;
                arguments.parts = parts.parts(row, userId);
                arguments.identity = [userId]() -> QCoro::Task<NativeSharedSession::Result<NativeIdentityKeyPair>> {
                    co_return identityOf(userId);
                };
                ++opens;
                co_return co_await NativeSharedSession::open(std::move(arguments));
            });
        auto opened = waitForTask(engines->openSession(sharedRow(ScriptId), ada.userId));
        ASSERT_TRUE(opened) << "the session did not open";
        session = opened->session;
        settle();
    }

    // Lets the session's own work after opening (its first reconciliation and the edit it writes) end, so
    // a state a test hands the window is not followed by one the session publishes.
    void settle()
    {
        QDeadlineTimer deadline(10'000);
        while (!deadline.hasExpired() && (session->reconciling() || session->reconcilePasses() == 0))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        waitForTask(session->engine()->flush());
        drain();
    }

    void TearDown() override
    {
        if (session && !session->isClosed())
            waitForTask(engines->close(session));
    }

    std::unique_ptr<ScreenplayDocument> document(bool withWindows = false)
    {
        ScreenplayDocumentServices services;
        services.measure = ScriptMeasure(ScreenplayMeasure());
        services.clock = parts.clock;
        if (withWindows) {
            services.windows = std::make_shared<ScreenplayDocumentWindowMaker>(windowServices);
            services.prompts = std::make_shared<ScreenplayDocumentAlerts>();
        }
        return std::make_unique<ScreenplayDocument>(services);
    }

    std::optional<NativeSharedWindow::Opened> opened()
    {
        auto read = waitForTask(session->engine()->opened());
        if (!read || !*read)
            return std::nullopt;
        return **read;
    }

    NativeSharedSessionState state(NativeSharedSyncStatus status, bool durable = true,
                                   std::optional<NativeSharedStop> stopped = std::nullopt, bool holdsUnsent = false)
    {
        NativeSharedSessionState made = session->state();
        made.status = status;
        made.durable = durable;
        made.stopped = stopped;
        made.holdsUnsent = holdsUnsent;
        return made;
    }

    // Makes the document's windows and shows the first, a document window of the given size.
    static ScreenplayDocumentWindow* showWindow(ScreenplayDocument& doc, int width = 1100, int height = 700)
    {
        doc.makeWindowControllers();
        if (doc.windows().main().isEmpty())
            return nullptr;
        auto* shown = qobject_cast<ScreenplayDocumentWindow*>(doc.windows().main().first());
        if (!shown)
            return nullptr;
        shown->resize(width, height);
        shown->show();
        drain();
        return shown;
    }

    static void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    static QString artifact(const QString& name)
    {
        const QString folder = QwTest::artifactDir() + QStringLiteral("/shared_window");
        QDir().mkpath(folder);
        return folder + QLatin1Char('/') + name;
    }

    StartingScript start;
    ReferenceService service{{{}, true}};
    ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    SessionParts parts;
    int opens = 0;
    std::shared_ptr<NativeSharedEngines> engines;
    // What the windows of document(true) are handed; a test puts in the pieces it shows.
    std::shared_ptr<ScreenplayWindowServices> windowServices = std::make_shared<ScreenplayWindowServices>();
    // What the shared windows are given; a test fills in the hooks it shows.
    std::shared_ptr<NativeSharedWindowHooks> hooks = std::make_shared<NativeSharedWindowHooks>();
    std::shared_ptr<NativeSharedSession> session;
};

} // namespace
