#pragma once

#include "platform/JSONValue.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The beat-board part of a change: each touched card as now visible (none when gone or hidden), or,
// when the whole board must be read again, every visible card in card order (`cards` then empty).
struct NativeBoardChange {
    QMap<QString, std::optional<JSONObject>> cards;
    std::optional<QList<JSONObject>> all;

    friend bool operator==(const NativeBoardChange&, const NativeBoardChange&) = default;
};
