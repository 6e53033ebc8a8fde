#pragma once

#include "automerge/AutomergeObjectId.h"
#include "automerge/AutomergeValue.h"

#include <QList>
#include <QString>

// One step of a patch's path: an object, and the key or index taken in it.
struct AutomergePathElement {
    AutomergeObjectId object;
    AutomergeProp prop;
    friend bool operator==(const AutomergePathElement&, const AutomergePathElement&) = default;
};

// One mark on a range of text [start, end).
struct AutomergeMark {
    QString name;
    AutomergeScalar value; // null for an Unmark
    qint64 start = 0;
    qint64 end = 0;
    friend bool operator==(const AutomergeMark&, const AutomergeMark&) = default;
};

// One effect of changes on a document, in the order the library reports them: applying the patches of
// one operation in order to the document as it stood before turns it into the document after.
//
// The package's patches carry only a path of keys and indices, read in the document after the
// operation. The layer resolves that path to the objects it passes through, so here every patch names
// its object and each path step its object, as code keyed by object ids needs. An object that the path
// no longer leads to (it was replaced in the same operation) has a null id.
struct AutomergePatch {
    enum class Action {
        Put,        // `prop` of `object` now holds values[0]; `conflict` when concurrent values remain
        Insert,     // `values` were inserted into the list `object` from index `prop`
        SpliceText, // `text` was inserted into the text `object` at index `prop` (UTF-16)
        Delete,     // `length` items (or UTF-16 code units) from index `prop`, or the key `prop`, were removed
        Increment,  // the counter at `prop` grew by values[0] (a qint64)
        Conflict,   // `prop` of `object` now holds concurrent values
        Mark,       // `marks` were set on the text `object`
        Unmark,     // the mark marks[0].name was removed from the range of marks[0]
    };

    Action action = Action::Put;
    QList<AutomergePathElement> path; // from the root map to `object`; empty for the root map itself
    AutomergeObjectId object;
    AutomergeProp prop; // not used by Mark and Unmark
    QList<AutomergeValue> values;
    QString text;
    qint64 length = 0;
    bool conflict = false;
    QList<AutomergeMark> marks;

    friend bool operator==(const AutomergePatch&, const AutomergePatch&) = default;
};
