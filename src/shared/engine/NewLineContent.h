#pragma once

#include "automerge/AutomergeTree.h"
#include "automerge/AutomergeValue.h"

#include <QMap>
#include <QString>

#include <utility>

// What a line map that one change brought holds, as that change's patches give it: its plain values and
// its texts, by key. The shown lines take a new line from here instead of reading it back.
struct NewLineContent {
    QMap<QString, AutomergeValue> values;
    QMap<QString, std::pair<AutomergeObjectId, QString>> texts; // a text's object and content

    // The line as a read of the whole map gives it.
    AutomergeTree tree(const AutomergeObjectId& map) const
    {
        AutomergeTree line;
        line.value = AutomergeObject{AutomergeObjectType::Map, map};
        auto value = values.cbegin();
        auto text = texts.cbegin();
        while (value != values.cend() || text != texts.cend()) {
            AutomergeTree entry;
            if (text == texts.cend() || (value != values.cend() && value.key() < text.key())) {
                entry.value = *value;
                line.entries.append({value.key(), std::move(entry)});
                ++value;
            } else {
                entry.value = AutomergeObject{AutomergeObjectType::Text, text->first};
                entry.text = text->second;
                line.entries.append({text.key(), std::move(entry)});
                ++text;
            }
        }
        return line;
    }

    friend bool operator==(const NewLineContent&, const NewLineContent&) = default;
};
