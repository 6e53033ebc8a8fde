#pragma once

#include "automerge/AutomergeValue.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Our own reader of a saved Automerge document (its document chunk), for what a cursor per character
// would otherwise tell one slow call at a time: the operation that inserted each visible element of
// every text. The chunk's operation rows are sorted by object and, within a sequence, in element
// order, deleted elements included (their successors name the deletions), so one pass over the op
// columns gives every text's elements as its text and cursors see them. Like NativeChangeOps it only
// reads, bounds every expansion by the input's size, and gives nothing for the whole call on bytes it
// does not fully understand.
namespace NativeDocumentOps {

// One visible element of a text: the operation that inserted it, and how many UTF-16 code units of
// the text it holds (2 for a character outside the Basic Multilingual Plane).
struct Element {
    quint32 actor = 0; // index into Texts::actors
    quint64 counter = 0;
    quint32 units = 0;
    friend bool operator==(const Element&, const Element&) = default;
};

// One item of a list: the map it holds (absent when it holds no map) and the value at a key of that map.
struct ListItem {
    std::optional<QString> map;          // object id text
    std::optional<AutomergeValue> field; // numbers and objects as the library gives them; absent when missing
    friend bool operator==(const ListItem&, const ListItem&) = default;
};

struct Document {
    QStringList actors; // the document's actor table as actor id texts
    // Every text's visible elements, by object id text ("counter@actor", as the library names
    // objects). A text holding anything this reader does not follow (values other than strings,
    // rows out of their element's place) is left out, so that its reader asks the library instead.
    QHash<QString, QList<Element>> texts;
    // The items of the list at the root map's list key, with the values of the field key in their
    // maps; empty when the key holds no list, absent when the reader cannot tell (counters, rows out
    // of the order it relies on).
    std::optional<QList<ListItem>> items;
};

// Reads a saved document that is exactly one document chunk, compressed columns or not.
std::optional<Document> read(QByteArrayView saved, QByteArrayView listKey, QByteArrayView fieldKey);

} // namespace NativeDocumentOps
