/*
 * Pins down how hosts, documents and threads belong together, and which packages a host accepts. A
 * thread gets one host, shared by the documents made on it; documents merge only within one host
 * and answer only on their own thread. The threaded tests let a worker store its findings in
 * locals of the test, join it, and only then check them on the main thread. The package tests
 * build hosts directly from the embedded package and from damaged copies of it.
 */
#include "AutomergeTestSupport.h"

#include "automerge/AutomergePackage.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class AutomergeHostTest : public AutomergeFixture {};

TEST_F(AutomergeHostTest, EachThreadHasItsOwnHost)
{
    // Asked for on the main thread, where the fixture already has its host, so the same one should
    // come back.
    auto again = AutomergeHost::forThisThread();
    // Only compared: the worker's host must end with the worker.
    const AutomergeHost* workerHost = nullptr;
    bool workerEdited = false;
    std::optional<AutomergeError> mergeAcrossHosts;
    AutomergeDocument mainDocument = newDocument();

    // The worker writes to these locals by reference without a lock: join comes before the first
    // read, and that puts the writes in order.
    std::thread worker([&] {
        auto made = AutomergeHost::forThisThread();
        if (!made)
            return;
        workerHost = made->get();
        auto document = AutomergeDocument::create(*made);
        if (!document)
            return;
        auto text = document->putObject(AutomergeObjectId::root(), QStringLiteral("t"), AutomergeObjectType::Text);
        workerEdited = text && document->splice(*text, 0, 0, QStringLiteral("worker")).has_value()
            && document->text(*text).value_or(QString()) == QStringLiteral("worker");
        // The document belongs to this thread and only the argument comes from another host, so
        // the error is InvalidArgument and not WrongThread.
        if (auto merged = document->merge(mainDocument); !merged)
            mergeAcrossHosts = merged.error();
    });
    worker.join();

    ASSERT_TRUE(succeeded(again));
    EXPECT_EQ(again->get(), host.get());
    ASSERT_TRUE(workerHost);
    // The worker's host may be gone by now, so the pointer must not be followed. The main host
    // lives throughout, so its address cannot have been reused for the other.
    EXPECT_NE(workerHost, host.get());
    EXPECT_TRUE(workerEdited);
    ASSERT_TRUE(mergeAcrossHosts);
    EXPECT_EQ(mergeAcrossHosts->kind, AutomergeError::Kind::InvalidArgument);
}

// A thread's host lives while its documents do: a document still open keeps the one the thread's next
// callers get (so their documents merge with it), and the last one gone takes the host, with the module
// memory its documents grew, along; the thread's next call makes a fresh host that works.
TEST_F(AutomergeHostTest, AThreadsHostLivesWhileItsDocumentsDo)
{
    // A weak pointer watches the host without keeping it alive; a shared one would make the test
    // fail by its own doing.
    std::weak_ptr<AutomergeHost> first;
    bool sameWhileHeld = false;
    std::optional<AutomergeError> mergedWhileHeld;
    bool goneWithItsDocuments = false;
    bool freshWorks = false;

    std::thread worker([&] {
        auto document = AutomergeDocument::create(*AutomergeHost::forThisThread());
        if (!document)
            return;
        auto text = document->putObject(AutomergeObjectId::root(), QStringLiteral("t"), AutomergeObjectType::Text);
        if (!text || !document->splice(*text, 0, 0, QString(100000, u'x')))
            return;
        auto held = AutomergeHost::forThisThread();
        if (!held)
            return;
        first = *held;
        auto second = AutomergeDocument::create(*held);
        // Assigning an error destroys the shared pointer inside the result. From here on the two
        // documents alone keep the host, which the next line puts to the test.
        held = std::unexpected(AutomergeError());
        sameWhileHeld = AutomergeHost::forThisThread().value_or(nullptr) == first.lock();
        if (auto merged = second->merge(*document); !merged)
            mergedWhileHeld = merged.error();
        // Both documents have to go before the host may. The pointers made for the comparison
        // above were temporaries and ended with their statement.
        second = std::unexpected(AutomergeError());
        document = std::unexpected(AutomergeError());
        goneWithItsDocuments = first.expired();

        auto fresh = AutomergeHost::forThisThread();
        // Each step passes a failure on as an error, so a host that cannot be made leaves
        // freshWorks false instead of dereferencing nothing.
        auto made = fresh ? AutomergeDocument::create(*fresh) : std::unexpected(AutomergeError());
        auto again = made ? made->putObject(AutomergeObjectId::root(), QStringLiteral("t"), AutomergeObjectType::Text)
                          : std::unexpected(AutomergeError());
        freshWorks = again && made->splice(*again, 0, 0, QStringLiteral("after")).has_value()
            && made->text(*again).value_or(QString()) == QStringLiteral("after");
    });
    worker.join();

    EXPECT_TRUE(sameWhileHeld);
    // The message is evaluated only when the expectation fails, and so only when there is an error
    // to read.
    EXPECT_FALSE(mergedWhileHeld) << qPrintable(mergedWhileHeld->message);
    EXPECT_TRUE(goneWithItsDocuments);
    EXPECT_TRUE(freshWorks);
}

TEST_F(AutomergeHostTest, ADocumentRefusesOtherThreads)
{
    AutomergeDocument document = newDocument();
    std::optional<AutomergeError> fromWorker;

    std::thread worker([&] {
        if (auto heads = document.heads(); !heads)
            fromWorker = heads.error();
    });
    worker.join();

    ASSERT_TRUE(fromWorker);
    EXPECT_EQ(fromWorker->kind, AutomergeError::Kind::WrongThread);
    // The refused call from the worker leaves the document usable on its own thread.
    EXPECT_TRUE(succeeded(document.heads()));
}

TEST(AutomergePackageTest, TheBuiltInPackageLoads)
{
    auto package = AutomergePackage::embedded();
    ASSERT_TRUE(succeeded(package));

    // The length is spelled out because the WebAssembly magic starts with a zero byte. Without it
    // the prefix would be empty, and everything starts with an empty prefix.
    EXPECT_TRUE(package->wasm.startsWith(QByteArray("\0asm", 4)));
    EXPECT_TRUE(succeeded(AutomergeHost::create(*package)));
}

TEST(AutomergePackageTest, ABrokenPackageIsAPackageError)
{
    auto embedded = AutomergePackage::embedded();
    ASSERT_TRUE(succeeded(embedded));
    // The module is compiled into the program: a package whose WebAssembly is not that module is refused.
    AutomergePackage truncated = *embedded;
    truncated.wasm.truncate(truncated.wasm.size() / 2);
    AutomergePackage changed = *embedded;
    // Flips one bit in the middle and keeps the size, so a check of the length or of the first
    // bytes would not notice it.
    changed.wasm[changed.wasm.size() / 2] = char(changed.wasm[changed.wasm.size() / 2] ^ 1);

    for (const AutomergePackage& package : {truncated, changed}) {
        auto host = AutomergeHost::create(package);

        ASSERT_FALSE(host);
        EXPECT_EQ(host.error().kind, AutomergeError::Kind::Package);
        EXPECT_FALSE(host.error().message.isEmpty());
    }
}

} // namespace
