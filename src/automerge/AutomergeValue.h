#pragma once

#include "automerge/AutomergeObjectId.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <variant>

enum class AutomergeObjectType {
    Map,
    List,
    Text,
    Table
};

// A counter: a number that concurrent increments add up in.
struct AutomergeCounter {
    qint64 value = 0;
    friend bool operator==(const AutomergeCounter&, const AutomergeCounter&) = default;
};

// A point in time, in milliseconds since 1970.
struct AutomergeTimestamp {
    qint64 milliseconds = 0;
    friend bool operator==(const AutomergeTimestamp&, const AutomergeTimestamp&) = default;
};

// An object a key or list item holds.
struct AutomergeObject {
    AutomergeObjectType type = AutomergeObjectType::Map;
    AutomergeObjectId id;
    friend bool operator==(const AutomergeObject&, const AutomergeObject&) = default;
};

// A value that is not an object: null, a boolean, a signed ("int") or unsigned ("uint") 64-bit
// integer, a 64-bit float ("f64"), a string, bytes, a counter or a timestamp. Whole numbers go in as
// qint64 (say qint64(5): a plain int literal matches no single case).
using AutomergeScalar = std::variant<std::nullptr_t, bool, qint64, quint64, double, QString, QByteArray,
                                     AutomergeCounter, AutomergeTimestamp>;

// What a key or list item holds: any scalar, or an object.
using AutomergeValue = std::variant<std::nullptr_t, bool, qint64, quint64, double, QString, QByteArray,
                                    AutomergeCounter, AutomergeTimestamp, AutomergeObject>;

// Where in an object: a map key, or a list or text index in UTF-16 code units.
using AutomergeProp = std::variant<QString, qint64>;

// The scalar as a value.
AutomergeValue automergeValue(const AutomergeScalar& scalar);
