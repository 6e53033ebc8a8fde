#pragma once

#include "platform/JSONValue.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

inline JSONObject object(std::initializer_list<std::pair<QString, JSONValue>> members)
{
    JSONObject result;
    for (const auto& [key, value] : members)
        result.insert(key, value);
    return result;
}
