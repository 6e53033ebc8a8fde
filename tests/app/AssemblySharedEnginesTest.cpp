// The engines of shared scripts belong to the assembly whose cloud sync made them: another assembly in the
// same process (another launch) keeps engines of its own, and a registry kept past its assembly follows
// that assembly's account, gone with it.

#include "AppTestSupport.h"
#include "ApplicationAssembly.h"
#include "app/QuirewellAccount.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellCloudSync.h"
#include "app/QuirewellEncryption.h"
#include "app/QuirewellSharedLibrary.h"
#include "cloud/coordinator/NativeCloudSyncCoordinator.h"
#include "service/encryption/NativeEncryptionController.h"
#include "shared_library/NativeSharedLibrary.h"
#include "shared_session/NativeSharedEngines.h"
#include "shared_session/NativeSharedSession.h"
#include "shared_window/NativeSharedWindow.h"
#include "support/MemoryKeychain.h"
#include "support/ReferenceService.h"
#include "support/SharedHarness.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace sharedengines {

using namespace AppTest;

// Opens a shared script in a launched assembly, then builds and destroys a second
// QuirewellAssembly beside it and compares their engine registries. A harness shares the script
// first, the assembly launches and lists it, and opening it puts its key into the first registry.
// Both registries are held by shared_ptr, so the second can still be questioned after its assembly
// is gone. The harness and the assembly must use the same KeySeed, as they act for one account.
const QString ScriptId = u"3f8a1c52-6d7e-4b90-a1c2-d3e4f5a6b7c8"_s;
constexpr quint32 KeySeed = 4127;
constexpr int Wait = 30'000;

TEST(AssemblySharedEngines, AnotherAssemblyInTheProcessKeepsSharedEnginesOfItsOwn)
{
    QTemporaryDir data;
    // Declaration order matters: the assembly goes first, then the service it points to, then the
    // folder holding the service's database.
    ReferenceService service({data.filePath(u"service.sqlite"_s), true});
    ApplicationAssembly assembly({.service = &service, .signedInAs = u"ada@example.org"_s, .accountKeySeed = KeySeed});
    {
        // The writer's other computer shares the script.
        SharedHarness other(service.baseUrl(), {assembly.token(), assembly.userId()}, ScriptId, KeySeed,
                            SharedHarness::Clock::system, {u"--share"_s, u"ada@example.org"_s});
        // The harness is destroyed at the end of this block, so sharing is finished before the
        // assembly launches.
        ASSERT_EQ(other.ready(), u"ready"_s);
    }
    assembly.launch();
    ASSERT_TRUE(signedInAndUnlocked(Wait));
    NativeSharedLibrary& library = objects().sharedLibrary().library();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<NativeSharedLibraryRow>& rows = library.rows();
            return std::ranges::any_of(rows, [](const NativeSharedLibraryRow& row) { return row.id == ScriptId; });
        },
        Wait));
    objects().sharedLibrary().open({ScriptId, {}, {}, false});
    NativeSharedWindow* window = boundSharedWindow(Wait);
    ASSERT_TRUE(window);
    const std::shared_ptr<NativeSharedEngines> engines = objects().cloudSync().sharedEngines();
    // Both registries are asked about this same key, so a differing answer comes from the registry
    // and not from the question.
    const NativeSharedEngines::Key key{assembly.userId(), ScriptId};
    ASSERT_TRUE(engines->holds(key));

    std::shared_ptr<NativeSharedEngines> others;
    {
        // This assembly gets a keychain of its own and lives only to the end of the block.
        QuirewellAssembly another({.keyring = std::make_shared<MemoryKeychain>()});
        others = another.cloudSync().sharedEngines();
        ASSERT_TRUE(others);

        EXPECT_FALSE(others->holds(key)) << "the script is open in the other assembly's engines, not in these";
        EXPECT_TRUE(others->heldSessions().isEmpty());
    }

    EXPECT_FALSE(others->signedInUser().has_value()) << "kept past its assembly, it follows no account";
    // An empty optional equals no id, so this also fails if the first registry lost its account
    // when the other assembly went.
    EXPECT_TRUE(engines->signedInUser() == assembly.userId());
    EXPECT_TRUE(engines->holds(key));
    ASSERT_TRUE(window->currentSession());
    EXPECT_FALSE(window->currentSession()->isClosed()) << "the writer's script stays open in its session";
    EXPECT_TRUE(window->editable());
}

} // namespace sharedengines
