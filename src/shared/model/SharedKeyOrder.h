#pragma once

#include "platform/JSONValue.h"

#include <QList>
#include <QString>

// The order the shared model's readers and writers take an object's keys in: the platform's standard text
// order, Unicode scalar values of the composed keys.
namespace SharedKeyOrder {

// The keys of an object in that order.
QList<QString> sortedKeys(const JSONObject& object);
// The keys of two objects together, in that order, each once.
QList<QString> sortedUnion(const JSONObject& a, const JSONObject& b);

} // namespace SharedKeyOrder
