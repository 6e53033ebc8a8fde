#pragma once

#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>
#include <expected>
#include <memory>
#include <variant>

// A strict reader of the small JSON texts members exchange: strict UTF-8, at most 64 levels, no
// trailing data, strings as UTF-16 code units exactly as decoded (lone surrogates from escapes kept,
// so callers can refuse text that is not well formed). The writing side is quoted() alone.
namespace SharedJSON {

struct Value;
using Object = QMap<QString, Value>; // QString holds the code units as they are, lone surrogates too
using Array = QList<Value>;
struct Null {
    friend bool operator==(Null, Null) { return true; }
};

struct Value {
    std::variant<Null, bool, double, QString, Array, Object> data;

    bool isObject() const { return std::holds_alternative<Object>(data); }
    bool isArray() const { return std::holds_alternative<Array>(data); }
    bool isString() const { return std::holds_alternative<QString>(data); }
    bool isNumber() const { return std::holds_alternative<double>(data); }
    bool isBool() const { return std::holds_alternative<bool>(data); }
    bool isNull() const { return std::holds_alternative<Null>(data); }
    const Object& object() const { return std::get<Object>(data); }
    const Array& array() const { return std::get<Array>(data); }
    const QString& string() const { return std::get<QString>(data); }
    double number() const { return std::get<double>(data); }
    bool boolean() const { return std::get<bool>(data); }

    friend bool operator==(const Value& a, const Value& b);
};

// The reader's one refusal; it carries no detail.
struct Invalid {
    friend bool operator==(Invalid, Invalid) { return true; }
};

inline constexpr int DepthLimit = 64;

std::expected<Value, Invalid> parse(QByteArrayView bytes);
// No lone surrogate: every high surrogate followed by a low one, no low one alone.
bool isWellFormed(QStringView units);
// The JSON string literal of `text`, quotation marks included.
QString quoted(const QString& text);

} // namespace SharedJSON
