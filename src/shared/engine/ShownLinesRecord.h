#pragma once

#include "automerge/AutomergeHeads.h"
#include "shared/engine/ShownLines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <optional>

// The shown lines as the local record keeps them beside its snapshot, with the heads they were read at:
// a returning opening whose document loads at those heads shows them instead of reading every line of
// the document again. Binary, deflated, and never taken for a document's bytes (its first bytes are no
// Automerge magic). Lines built without identities are not kept.
namespace ShownLinesRecord {

// Nothing when the lines cannot be kept (built without identities, or a field that cannot be written).
std::optional<QByteArray> write(const ShownLines& lines, const AutomergeHeads& heads);

// Lines as this format keeps them, with the heads they were read at (their hexadecimal forms, sorted).
struct Kept {
    ShownLines lines;
    QStringList heads;
};

// The lines kept by this format, at whatever heads; nothing for another format or bytes that do not read
// whole. Needs no document, so it may run while the document loads.
std::optional<Kept> read(QByteArrayView bytes);
// Whether the lines were kept at exactly these heads.
bool keptAt(const Kept& kept, const AutomergeHeads& heads);

// The lines kept at exactly these heads by this format; nothing for other heads, another format or bytes
// that do not read whole.
std::optional<ShownLines> read(QByteArrayView bytes, const AutomergeHeads& heads);

} // namespace ShownLinesRecord
