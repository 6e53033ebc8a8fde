#pragma once

#include "model/ScreenplayElement.h"
#include "model/ScreenplayScriptNoteAnchoring.h"

#include <QHash>
#include <QList>

#include <optional>

class ScreenplayScriptNote;

// Where each element of one list starts in the whole text, kept as running sums, so that a note's
// global range and its anchor after an edit cost a look-up instead of a walk over the script. Answers
// exactly as ScreenplayScriptNoteAnchoring does for the same list.
class ScreenplayScriptNoteTextIndex {
public:
    ScreenplayScriptNoteTextIndex() = default;
    explicit ScreenplayScriptNoteTextIndex(const QList<ScreenplayElement>& elements);

    // Whether the index was built over this very list (its storage, which the index holds on to).
    bool indexes(const QList<ScreenplayElement>& elements) const
    {
        return m_elements.constData() == elements.constData() && m_elements.size() == elements.size();
    }

    ScriptTextRange globalRange(const ScreenplayScriptNote& note) const;
    ScreenplayScriptNote note(const ScreenplayScriptNote& note, ScriptTextRange range) const;
    // Where the first element with the id starts in the whole text.
    std::optional<qint64> elementStart(qint64 id) const;

private:
    QList<ScreenplayElement> m_elements; // shared, never changed: keeps the storage the index was built on
    QList<qint64> m_ends;                // by element: its start plus its text length
    QHash<qint64, qsizetype> m_firstByID;
    qint64 m_total = 0;
};
