#pragma once

#include "model/ScreenplayElement.h"

#include <QList>
#include <QSet>

#include <optional>
#include <utility>

class QTextDocument;

// One replacement that turns the editor text of one element list into the text of another without
// rewriting the rest: the stretch of the old text to replace and the new elements whose paragraphs take
// its place. The static operations compute patches and carry the caret; nothing here touches a view
// except apply().
struct ScreenplayTextPatch {
    using IndexRange = std::pair<qsizetype, qsizetype>; // half-open

    qsizetype location = 0; // in the old text, UTF-16 units
    qsizetype length = 0;
    QList<ScreenplayElement> replacement;
    // Whether the replacement ends with a paragraph end: it does unless it holds the new list's last element.
    bool endsWithParagraphEnd = false;
    IndexRange written; // the replacement's indices in the new list

    // The length of a list's text: every text plus one paragraph end between two elements.
    static qsizetype textLength(const QList<ScreenplayElement>& elements);

    // One patch between the first `ends.first` and the last `ends.second` elements, which the two lists
    // share. A change that reaches the end starts one element early, so the paragraph end before it goes
    // too. None when either list is empty.
    static std::optional<ScreenplayTextPatch> between(const QList<ScreenplayElement>& old,
                                                      const QList<ScreenplayElement>& next,
                                                      std::pair<qsizetype, qsizetype> ends);

    // One patch per run of changed elements, matched by id, in text order (apply from the last). Only
    // ids in `mayDiffer` are compared when it is given. None when the lists cannot be matched by id (an
    // element moved, ids repeat, a list is empty); empty when no text has to change.
    static std::optional<QList<ScreenplayTextPatch>> runs(const QList<ScreenplayElement>& old,
                                                          const QList<ScreenplayElement>& next,
                                                          const std::optional<QSet<qint64>>& mayDiffer);

    // An offset of the old text in the new one: carried through the edit of its own element (into the
    // element that took the words after it when another writer broke that element in two, or into the one
    // before when they joined it to that one), or none when that element is gone or the offset lies beyond
    // the text.
    static std::optional<qsizetype> carry(qsizetype offset, const QList<ScreenplayElement>& old,
                                          const QList<ScreenplayElement>& next);

    // Writes the patch into the document as one edit.
    void apply(QTextDocument& document) const;
};
