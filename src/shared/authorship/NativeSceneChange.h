#pragma once

#include <QList>
#include <QString>

#include <optional>

// One scene changed since the script was last open: its heading's element id (none for the lines
// before the first heading), who changed it, and the changed lines.
struct NativeSceneChange {
    std::optional<qint64> sceneElementId;
    QList<std::optional<QString>> authors;
    QList<qint64> elementIds;

    friend bool operator==(const NativeSceneChange&, const NativeSceneChange&) = default;
};
