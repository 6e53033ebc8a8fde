/*
 * Runs one shared script from its first upload to an imported offline draft, over a reference
 * service. The script is shared through the API client, then opened by the registry, which gets
 * its sessions from the engines. The session's engine is read, the draft importer writes into it,
 * and a second reading shows the result. The steps build on each other, so most failures stop the
 * test.
 */
#include "app/QuirewellSharedRegistry.h"
#include "app/QuirewellSharedSession.h"
#include "app/QuirewellStrandedDrafts.h"

#include "shared/engine/EngineLogSupport.h"
#include "shared_session/SessionTestSupport.h"
#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include "service/NativeCloudAPIClient.h"
#include "shared_session/NativeSharedEngines.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

// The coordinator's take-in works through the application's registry on a real session over the
// reference service: the session's access, what its engine opened and its state, and the stranded-draft
// import writing into that engine.
TEST(QuirewellSharingSession, TheTakeInReadsAndWritesAnOpenSessionsEngine)
{
    StartingScript start;
    ReferenceService service{{{}, true}};
    const ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    auto api =
        std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{});
    const NativeFirstShareUpload share{
        ScriptId,    1, QStringLiteral("wrap-ada"), sealSnapshot(start.saved, ada.userId), QStringLiteral("meta"),
        std::nullopt};
    // The script has to be on the service before the registry can open it below.
    ASSERT_TRUE(waitForTask(api->share(share, ada.token)));

    SessionParts parts;
    parts.baseURL = service.baseUrl();
    parts.token = ada.token;
    // Captures parts by reference, so parts has to outlive the engines; it is declared before them
    // for that reason.
    const auto engines = NativeSharedEngines::make([&parts](NativeSharedLibraryRow row, QString userId) {
        NativeSharedSession::OpenArguments arguments;
        arguments.parts = parts.parts(row, userId);
        arguments.identity = [userId]() -> QCoro::Task<NativeSharedSession::Result<NativeIdentityKeyPair>> {
            co_return identityOf(userId);
        };
        return NativeSharedSession::open(std::move(arguments));
    });
    QuirewellSharedRegistry registry(engines);

    const std::shared_ptr<CloudSharedSession> session = waitForTask(registry.open(sharedRow(ScriptId), ada.userId));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->documentId(), ScriptId);
    EXPECT_EQ(session->state().access, NativeSharedAccess::Edit);
    const std::shared_ptr<CloudSharedEngine> engine = session->engine();
    ASSERT_TRUE(engine);

    const auto opened = waitForTask(engine->opened());
    // Two levels are checked: the answer itself may be missing, and so may the model inside it.
    // Both are followed without a check from here on.
    ASSERT_TRUE(opened && *opened);
    ASSERT_EQ((*opened)->model.elements.size(), 1);
    EXPECT_EQ((*opened)->model.elements[0].text(), QStringLiteral("It begins."));
    EXPECT_FALSE((*opened)->heads.isEmpty());
    const CloudSharedEngine::Health settled = waitForTask(engine->health());
    EXPECT_TRUE(settled.durable);
    EXPECT_FALSE(settled.waitingForKey || settled.tooLarge);
    // Opening alone must leave nothing to send, so what waits later can come from the import.
    EXPECT_EQ(settled.unsentOrHeld, 0);

    QuirewellStrandedDrafts drafts;
    // The base is what the engine has just opened, and the draft is a copy of it with a new title
    // and one more line. Those two differences are what the import has to carry over.
    const QuirewellDocumentModel base = (*opened)->model;
    QuirewellDocumentModel draft = base;
    draft.meta.title = QStringLiteral("Retitled offline");
    draft.elements.append(line(1'000'000'002, QStringLiteral("Typed before the share.")));
    const auto before = waitForTask(drafts.unimportedChanges(engine, draft, base));
    ASSERT_TRUE(before) << before.error().type().name();
    // With a base only beats, notes and revisions count: the lines and the title are the import's own work.
    EXPECT_FALSE(*before);
    const auto imported = waitForTask(drafts.importDraft(draft, base, engine));
    ASSERT_TRUE(imported);
    EXPECT_TRUE(imported->changed);
    EXPECT_EQ(imported->collided, 0);
    EXPECT_EQ(waitForTask(drafts.unimportedChanges(engine, draft, base)), false);
    // The import is a local edit: once flushed it waits in the outbox until sent.
    waitForTask(engine->flush());
    // Read again from the engine, not taken from the draft: one line from the start plus one
    // imported gives two.
    const auto reopened = waitForTask(engine->opened());
    ASSERT_TRUE(reopened && *reopened);
    ASSERT_EQ((*reopened)->model.elements.size(), 2);
    EXPECT_EQ((*reopened)->model.elements[1].text(), QStringLiteral("Typed before the share."));
    EXPECT_EQ((*reopened)->model.meta.title, QStringLiteral("Retitled offline"));

    // The registry hands out the general session type, while the engines close their own, so the
    // session is cast back to reach the native one. It is closed while the service it talks to
    // still exists.
    auto closing = engines->close(std::dynamic_pointer_cast<QuirewellSharedSession>(session)->session());
    waitForTask(closing);
}
