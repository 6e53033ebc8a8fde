#pragma once

#include "automerge/AutomergeValue.h"

#include <QList>
#include <QString>

#include <utility>

// An object of a document and everything under it, read at once (AutomergeDocument::tree). A node is
// a scalar, or an object with what it holds: a map's entries in key order, a list's items, a text's
// content. A text's own object id is not read with it (`value` then holds a Text with a null id): a
// caller that writes into the text asks its parent for it.
struct AutomergeTree {
    AutomergeValue value;
    QList<std::pair<QString, AutomergeTree>> entries; // a map's
    QList<AutomergeTree> items;                       // a list's
    QString text;                                     // a text's

    const AutomergeObject* object() const { return std::get_if<AutomergeObject>(&value); }
    bool is(AutomergeObjectType type) const
    {
        const AutomergeObject* held = object();
        return held && held->type == type;
    }
    // A map's entry, or nothing.
    const AutomergeTree* entry(QStringView key) const
    {
        for (const auto& [name, node] : entries)
            if (name == key)
                return &node;
        return nullptr;
    }
};
