#pragma once

#include "platform/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>

// One scene changed since the script was last open: its heading's element id (none for the lines
// before the first heading), who changed it, and the changed lines.
struct NativeSceneChange {
    std::optional<qint64> sceneElementId;
    QList<std::optional<QString>> authors;
    QList<qint64> elementIds;

    // {"sceneElementId", "authors", "elementIds"}; "sceneElementId" left out when absent, an absent author
    // as null.
    JSONObject toJson() const;
    // None unless "authors" is an array of strings and nulls and "elementIds" one of whole numbers;
    // "sceneElementId" may be missing or null.
    static std::optional<NativeSceneChange> fromJson(const JSONValue& value);

    friend bool operator==(const NativeSceneChange&, const NativeSceneChange&) = default;
};
