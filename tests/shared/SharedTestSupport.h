/*
 * Gives tests an Automerge host, new documents and short ways to unwrap or check results.
 * SharedFixture fetches the host in SetUp, so newDocument can be used only after that. ok and
 * failedWith turn results into assertion outcomes, while take and newDocument throw on failure.
 */
#pragma once

// The thread's Automerge host and readable failures for the shared script model's results.

#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeHost.h"
#include "shared/model/SharedAutomergeError.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// The library's message is added only when the error carries one; the kind is printed as its
// number.
[[maybe_unused]] std::string describe(const SharedAutomergeError& error)
{
    std::string text = "shared error kind " + std::to_string(int(error.kind));
    if (error.library)
        text += ": " + error.library->message.toStdString();
    return text;
}

// The error type picks the message at compile time, so an error type without a known message still
// compiles and prints "failed".
template<typename T, typename E>::testing::AssertionResult ok(const std::expected<T, E>& result)
{
    if (result)
        return ::testing::AssertionSuccess();
    if constexpr (std::is_same_v<E, SharedAutomergeError>)
        return ::testing::AssertionFailure() << describe(result.error());
    else if constexpr (std::is_same_v<E, AutomergeError>)
        return ::testing::AssertionFailure() << result.error().message.toStdString();
    else
        return ::testing::AssertionFailure() << "failed";
}

// Success counts as a failure here, and so does an error of another kind, which is then described.
template<typename T>
[[maybe_unused]] ::testing::AssertionResult failedWith(const std::expected<T, SharedAutomergeError>& result,
                                                       SharedAutomergeError::Kind kind)
{
    if (result)
        return ::testing::AssertionFailure() << "succeeded";
    if (result.error().kind != kind)
        return ::testing::AssertionFailure() << describe(result.error());
    return ::testing::AssertionSuccess();
}

// hex must be a valid actor id, because the parsed result is dereferenced directly.
[[maybe_unused]] AutomergeActorId actorId(const QString& hex)
{
    return *AutomergeActorId::fromHex(hex);
}

class SharedFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto made = AutomergeHost::forThisThread();
        ASSERT_TRUE(ok(made));
        host = *made;
    }

    AutomergeDocument newDocument(const std::optional<AutomergeActorId>& actor = std::nullopt)
    {
        auto made = AutomergeDocument::create(host, actor);
        if (!made)
            throw std::runtime_error("no document: " + made.error().message.toStdString());
        return std::move(*made);
    }

    // Takes the result by value so that its content can be moved out, and is static so that static
    // helpers of derived fixtures can call it.
    template<typename T, typename E> static T take(std::expected<T, E> result)
    {
        if (!result)
            throw std::runtime_error("unexpected failure");
        return std::move(*result);
    }

    std::shared_ptr<AutomergeHost> host;
};

} // namespace
