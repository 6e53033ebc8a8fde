#pragma once

#include "platform/JSONValue.h"
#include "platform/JsonReader.h"

#include <gtest/gtest.h>

#include <string>

// Small helpers for the collaboration reader tests: JSON from text, and one key changed or removed.
namespace collab_test {

inline JSONValue json(const std::string& text)
{
    auto value = JsonReader::read(QByteArrayView(text.data(), qsizetype(text.size())));
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(JSONValue());
}

inline JSONObject object(const std::string& text)
{
    const JSONValue value = json(text);
    return value.is<JSONObject>() ? *value.as<JSONObject>() : JSONObject();
}

// One change to a valid object: the key set to a JSON value given as text, or removed when the text is empty.
struct Edit {
    std::string key;
    std::string value;
};

inline JSONValue edited(JSONObject object, const Edit& edit)
{
    const QString key = QString::fromStdString(edit.key);
    if (edit.value.empty())
        object.remove(key);
    else
        object.insert(key, json(edit.value));
    return object;
}

inline std::string describe(const Edit& edit)
{
    return edit.key + (edit.value.empty() ? " removed" : " = " + edit.value);
}

} // namespace collab_test
