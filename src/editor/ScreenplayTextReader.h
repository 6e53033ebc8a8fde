#pragma once

#include "layout/ScreenplayLayoutManager.h"
#include "model/ScreenplayElementList.h"

#include <QList>

#include <optional>
#include <utility>

class QTextDocument;

// The editor's text read back as elements, and which of them were read afresh.
struct ScreenplayTextRead {
    using IndexRange = std::pair<qsizetype, qsizetype>; // half-open

    ScreenplayElementList elements;
    // Every paragraph read afresh carried an element id, the last paragraph excepted: the elements may
    // be reused by the next read.
    bool reusable = false;
    QList<IndexRange> readRanges;
    // The length of text the elements stand for (each text and its paragraph end, less the last end).
    qsizetype length = 0;
};

// Reads the editor's text back into one element per paragraph: id, type and page break from the
// paragraph, its text as the element's text, and every field the text does not carry taken from the
// element of that id in `preserving` (the document's list before the edit). A paragraph without an id
// takes the next id after those read so far.
//
// With `reusing` (the previous read of this text, as tidied) and `untouched` (what the layout recorded of
// the edits since), only the paragraphs the edits can have touched are read afresh, and the last one;
// the others are taken from `reusing`. A reuse list that does not fit the text falls back to a full read.
namespace ScreenplayTextReader {

// `preservingIDsUnique` says that no id repeats in `preserving` (a tidied list), which lets the reader
// find each element where it stood instead of indexing the whole list. `reusingLength`, when known, is
// the length `reusing` stands for (its read's `length`), so that it is not summed again.
ScreenplayTextRead read(const QTextDocument& document, const ScreenplayElementList& preserving,
                        const std::optional<ScreenplayElementList>& reusing,
                        ScreenplayLayoutManager::Untouched untouched, bool preservingIDsUnique = false,
                        std::optional<qsizetype> reusingLength = std::nullopt);

} // namespace ScreenplayTextReader
