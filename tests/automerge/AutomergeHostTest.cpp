#include "AutomergeTestSupport.h"

#include "automerge/AutomergePackage.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class AutomergeHostTest : public AutomergeFixture {};

TEST_F(AutomergeHostTest, EachThreadHasItsOwnHost)
{
    auto again = AutomergeHost::forThisThread();
    // Only compared: the worker's host must end with the worker.
    const AutomergeHost* workerHost = nullptr;
    bool workerEdited = false;
    std::optional<AutomergeError> mergeAcrossHosts;
    AutomergeDocument mainDocument = newDocument();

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
        if (auto merged = document->merge(mainDocument); !merged)
            mergeAcrossHosts = merged.error();
    });
    worker.join();

    ASSERT_TRUE(succeeded(again));
    EXPECT_EQ(again->get(), host.get());
    ASSERT_TRUE(workerHost);
    EXPECT_NE(workerHost, host.get());
    EXPECT_TRUE(workerEdited);
    ASSERT_TRUE(mergeAcrossHosts);
    EXPECT_EQ(mergeAcrossHosts->kind, AutomergeError::Kind::InvalidArgument);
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
    EXPECT_TRUE(succeeded(document.heads()));
}

TEST(AutomergePackageTest, TheBuiltInPackageLoads)
{
    auto package = AutomergePackage::embedded();
    ASSERT_TRUE(succeeded(package));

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
    changed.wasm[changed.wasm.size() / 2] = char(changed.wasm[changed.wasm.size() / 2] ^ 1);

    for (const AutomergePackage& package : {truncated, changed}) {
        auto host = AutomergeHost::create(package);

        ASSERT_FALSE(host);
        EXPECT_EQ(host.error().kind, AutomergeError::Kind::Package);
        EXPECT_FALSE(host.error().message.isEmpty());
    }
}

} // namespace
