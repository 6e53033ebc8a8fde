#pragma once

#include "platform/JSONValue.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

// Readable failure messages for the model's value types.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const JSONValue& value, std::ostream* out);

// An object from key/value pairs, for building JSON in tests.
inline JSONObject object(std::initializer_list<std::pair<QString, JSONValue>> members)
{
    JSONObject result;
    for (const auto& [key, value] : members)
        result.insert(key, value);
    return result;
}
