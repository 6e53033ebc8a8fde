#pragma once

#include "automerge/AutomergeObjectId.h"
#include "automerge/AutomergeValue.h"

#include <QList>
#include <QString>

// Writes gathered to go into a document in one crossing into the engine (AutomergeDocument::apply),
// where each write alone crosses once: a whole script written when it is first shared, a paste of many
// lines. The document takes them in the order given, through the same calls of the library as the
// single writes, so it ends exactly as those would leave it. An object a write makes is named by the
// Target it gives back, for the writes after it.
//
//     AutomergeEdits edits;
//     auto line = edits.insertObject(AutomergeEdits::existing(elements), 0, AutomergeObjectType::Map);
//     edits.put(line, QStringLiteral("type"), QStringLiteral("action"));
//     edits.splice(edits.putObject(line, QStringLiteral("text"), AutomergeObjectType::Text), 0, 0, text);
//     auto made = doc.apply(edits); // the ids of the objects made, in order
class AutomergeEdits {
public:
    // An object of the document, or the one an earlier write of these edits makes.
    class Target {
    public:
        Target() = default;
        bool isMade() const { return m_made >= 0; }
        const AutomergeObjectId& id() const { return m_id; }
        // Which of the objects made, in the order they are made.
        qsizetype made() const { return m_made; }

    private:
        friend class AutomergeEdits;
        AutomergeObjectId m_id;
        qsizetype m_made = -1;
    };

    enum class Kind {
        Put,
        PutObject,
        Insert,
        InsertObject,
        Splice
    };
    struct Edit {
        Kind kind = Kind::Put;
        Target target;
        AutomergeProp prop; // the key or index; for a splice its index
        AutomergeScalar value;
        AutomergeObjectType type = AutomergeObjectType::Map;
        qint64 removeCount = 0;
        QString text;
    };

    static Target existing(const AutomergeObjectId& id);

    void put(const Target& object, const AutomergeProp& prop, const AutomergeScalar& value);
    // A new empty map, list or text at `prop`.
    Target putObject(const Target& object, const AutomergeProp& prop, AutomergeObjectType type);
    void insert(const Target& list, qint64 index, const AutomergeScalar& value);
    Target insertObject(const Target& list, qint64 index, AutomergeObjectType type);
    void splice(const Target& text, qint64 index, qint64 removeCount, const QString& insert);

    const QList<Edit>& edits() const { return m_edits; }
    // How many objects the edits make.
    qsizetype madeCount() const { return m_made; }

private:
    Target madeNext();

    QList<Edit> m_edits;
    qsizetype m_made = 0;
};
