#pragma once

#include "automerge/AutomergeDocument.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedModelError.h"

#include <QList>
#include <QString>
#include <QStringView>

// One line rewritten on two sides, with the competing versions to keep.
struct NativeRewriteCollision {
    qint64 elementId = 0;
    QList<NativeVersion> versions;
    friend bool operator==(const NativeRewriteCollision&, const NativeRewriteCollision&) = default;
};

// The competing versions of collided lines, kept in their line maps ("versions", "chosen") until one
// is chosen. Every client reads and writes these keys, so they are a wire format.
namespace NativeCollisions {

// The key of a version text: FNV-1a 64 of its UTF-8 bytes, 16 lowercase hexadecimal digits.
QString versionKey(QStringView text);

// The map of the line with the id: the first shown one, else the first hidden one.
SharedResult<std::optional<AutomergeObjectId>> line(const AutomergeDocument& doc, qint64 id);

// Writes each collision's versions into its line (the first shown line with that id, else the first
// hidden one); a line that is not there is passed over. Recording clears an earlier choice.
SharedResult<void> record(AutomergeDocument& doc, const QList<NativeRewriteCollision>& collisions);

} // namespace NativeCollisions
