#pragma once

#include "platform/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>

// Small JSON helpers the shared model's readers and writers share.
namespace SharedJSONValues {

// The keys of an object in the platform's standard text order: Unicode scalar values of the composed keys.
QList<QString> sortedKeys(const JSONObject& object);
// The keys of two objects together, in that order, each once.
QList<QString> sortedUnion(const JSONObject& a, const JSONObject& b);
// The value under a key, or nothing.
std::optional<JSONValue> member(const JSONObject& object, const QString& key);
// A whole number within 2^53 - 1 in magnitude (zero and negatives included).
bool isSafeInteger(double x);

} // namespace SharedJSONValues
