/*
 * Gives the host tests a shared fixture that creates a JavaScriptHost before each test and a `run`
 * shortcut for scripts expected to succeed. Two helpers turn a failed result or a JSON value into
 * text for the assertion messages.
 */
#pragma once

// A fresh host per test, and readable failures for host results.

#include "platform/JavaScriptHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Returning an AssertionResult instead of a bool makes ASSERT_TRUE print the JavaScript error
// itself.
template<typename T>::testing::AssertionResult succeeded(const std::expected<T, JavaScriptError>& result)
{
    if (result)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "JavaScript failed: " << result.error().text().toStdString();
}

// Recurses through arrays and objects, and whatever matches no type is null. A text longer than
// its opening bracket already has a member, so a comma comes first. Numbers get six decimals, so
// 5e-324 reads 0.000000; the text is for messages, not for comparing.
std::string describe(const JSONValue& value)
{
    if (const auto* array = value.as<JSONArray>()) {
        std::string text = "[";
        for (const JSONValue& member : *array)
            text += (text.size() > 1 ? ", " : "") + describe(member);
        return text + "]";
    }
    if (const auto* object = value.as<JSONObject>()) {
        std::string text = "{";
        for (auto it = object->cbegin(); it != object->cend(); ++it)
            text += (text.size() > 1 ? ", \"" : "\"") + it.key().toStdString() + "\": " + describe(it.value());
        return text + "}";
    }
    if (const auto* string = value.as<QString>())
        return "\"" + string->toStdString() + "\"";
    if (const auto* number = value.as<double>())
        return std::to_string(*number);
    if (const auto* boolean = value.as<bool>())
        return *boolean ? "true" : "false";
    return "null";
}

class JavaScriptHostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto created = JavaScriptHost::create(QStringLiteral("test"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so tests can use `host`
        // without a null check.
        ASSERT_TRUE(succeeded(created));
        host = std::move(*created);
    }

    // Runs `source` and gives its JSON value, failing the test on an error.
    JSONValue run(const QString& source)
    {
        auto result = host->evaluate(source);
        // EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a value;
        // after a failure the caller goes on with a null value.
        EXPECT_TRUE(succeeded(result)) << source.toStdString();
        return result ? *result : JSONValue();
    }

    std::unique_ptr<JavaScriptHost> host;
};

} // namespace
