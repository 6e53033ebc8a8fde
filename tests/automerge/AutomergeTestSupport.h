/*
 * Gives tests a host in SetUp and documents made on it, and turns an expected result into a gtest
 * assertion that prints the error's kind and message. A failed ASSERT in SetUp ends the test
 * before its body, so newDocument finds host filled.
 */
#pragma once

// A document fixture on the thread's host, and readable failures for layer results.

#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

template<typename T>::testing::AssertionResult succeeded(const std::expected<T, AutomergeError>& result)
{
    if (result)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "Automerge failed (kind " << int(result.error().kind)
                                         << "): " << result.error().message.toStdString();
}

template<typename T>
[[maybe_unused]] ::testing::AssertionResult failedWith(const std::expected<T, AutomergeError>& result,
                                                       AutomergeError::Kind kind)
{
    if (result)
        return ::testing::AssertionFailure() << "succeeded";
    // A refusal of another kind does not pass either.
    if (result.error().kind != kind)
        return ::testing::AssertionFailure()
            << "failed with kind " << int(result.error().kind) << ": " << result.error().message.toStdString();
    return ::testing::AssertionSuccess();
}

[[maybe_unused]] AutomergeActorId actorId(const QString& hex)
{
    // Dereferenced without a check, so hex must be text that fromHex accepts.
    return *AutomergeActorId::fromHex(hex);
}

class AutomergeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto made = AutomergeHost::forThisThread();
        ASSERT_TRUE(succeeded(made));
        host = *made;
    }

    // A new empty document, failing the test when none can be made.
    AutomergeDocument newDocument(const std::optional<AutomergeActorId>& actor = std::nullopt)
    {
        auto made = AutomergeDocument::create(host, actor);
        // Thrown, because ASSERT needs a function that returns void; gtest reports the exception
        // as the test's failure.
        if (!made)
            throw std::runtime_error("no document: " + made.error().message.toStdString());
        return std::move(*made);
    }

    std::shared_ptr<AutomergeHost> host;
};

} // namespace
