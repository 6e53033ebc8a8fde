#pragma once

#include "automerge/AutomergeObjectId.h"
#include "shared/model/NativeSharedUndoStep.h"
#include "shared/model/SharedModelError.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

class AutomergeDocument;

// A line's text object and its text as read before an edit.
struct NativeSharedUndoText {
    AutomergeObjectId body;
    QString text;
};

// What undoing some lines did: the lines that redo it, and how many elements could not be undone.
struct NativeSharedUndoOutcome {
    QList<NativeSharedUndoLine> redo;
    int skipped = 0;
};

// The document side of shared undo, run inside the engine's change of one edit. Positions count UTF-16
// code units; errors of the document pass on unchanged.
namespace NativeSharedUndoEdits {

// The text object and current text of every wanted line; the first line bearing an id wins.
SharedResult<QMap<qint64, NativeSharedUndoText>> texts(const AutomergeDocument& doc, const QSet<qint64>& ids);
// The same for the lines an element edit is about to retype, each looked for from its place in the list
// the edit was computed from (id to index), nearest first, then backwards: a keystroke reads a few lines,
// not the whole list. An id borne by several lines takes the one nearest its place.
SharedResult<QMap<qint64, NativeSharedUndoText>> textsNear(const AutomergeDocument& doc,
                                                           const QMap<qint64, qint64>& near);

// One undo line per text that differs from what `was` read, in ascending element id order.
SharedResult<QList<NativeSharedUndoLine>> marks(const AutomergeDocument& doc,
                                                const QMap<qint64, NativeSharedUndoText>& was);

// Takes the lines back, last first, where their inserted text still stands; an element any of whose
// lines was changed since (or whose line is gone) is skipped whole.
SharedResult<NativeSharedUndoOutcome> undo(AutomergeDocument& doc, const QList<NativeSharedUndoLine>& lines);

} // namespace NativeSharedUndoEdits
