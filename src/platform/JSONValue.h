#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <cstddef>
#include <variant>

struct JSONValue;

using JSONArray = QList<JSONValue>;
// Member order carries no meaning; writers that need an order impose their own.
using JSONObject = QMap<QString, JSONValue>;

// Any JSON value, as a plain value type with six cases. Every number is a double: an integer
// beyond 2^53 becomes the nearest double. Booleans and numbers never compare equal.
struct JSONValue {
    using Storage = std::variant<JSONArray, bool, double, JSONObject, QString, std::nullptr_t>;

    Storage value = nullptr;

    JSONValue() = default;
    JSONValue(std::nullptr_t) {}
    JSONValue(bool b)
        : value(b)
    {}
    JSONValue(double d)
        : value(d)
    {}
    JSONValue(int i)
        : value(double(i))
    {}
    JSONValue(qint64 i)
        : value(double(i))
    {}
    JSONValue(const QString& s)
        : value(s)
    {}
    JSONValue(QString&& s)
        : value(std::move(s))
    {}
    JSONValue(const char*) = delete; // say QStringLiteral, so a literal never becomes a bool
    JSONValue(const JSONArray& a)
        : value(a)
    {}
    JSONValue(JSONArray&& a)
        : value(std::move(a))
    {}
    JSONValue(const JSONObject& o)
        : value(o)
    {}
    JSONValue(JSONObject&& o)
        : value(std::move(o))
    {}

    template<typename T> bool is() const { return std::holds_alternative<T>(value); }
    template<typename T> const T* as() const { return std::get_if<T>(&value); }
    template<typename T> T* as() { return std::get_if<T>(&value); }
    bool isNull() const { return is<std::nullptr_t>(); }

    // Structural equality: numbers as doubles (0 equals -0, NaN equals nothing), arrays in order,
    // objects as maps.
    friend bool operator==(const JSONValue& a, const JSONValue& b) { return a.value == b.value; }
};
