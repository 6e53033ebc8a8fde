#pragma once

#include "automerge/AutomergeHeads.h"
#include "automerge/AutomergeObjectId.h"
#include "automerge/AutomergePatch.h"
#include "shared/authorship/NativeActorClaim.h"
#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeAuthorRun.h"
#include "shared/authorship/NativeAuthorShare.h"
#include "shared/authorship/NativeDocumentOps.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class AutomergeDocument;

// Who wrote each character of the open script's lines, for the author colours and shares. Each UTF-16
// unit of a line's text is traced to the operation that inserted it (the document's cursor at that
// position names it), and the operation's actor to a user through the verified claims. What was read
// is cached per line and read again only when the line's text object or text changed. Owned by one
// engine and used only where its document lives.
//
// The library takes 15 to 40 us for each character's cursor, and about as long to save a 120-page
// script as to answer a thousand of them; so when many lines are read at once (a first look, a
// scene's shares) they, and the line list, are read from one saved copy of the document, whose
// operations are the ones the cursors name. After an edit, the changes since the lines were last
// checked tell which lines they touched; the others are answered without asking the document again.
// Both are used only while no change is open, so that reading them never closes one.
class NativeAttributionIndex {
public:
    struct Stats {
        qint64 cursorReads = 0;
        qint64 lineReads = 0;
        qint64 listWalks = 0;
        friend bool operator==(const Stats&, const Stats&) = default;
    };

    // What was read of one line: per code unit of `body`, the actor (empty when unknown) and the
    // counter (-1 when unknown) of the operation that inserted it.
    struct Cached {
        AutomergeObjectId text;
        QString body;
        QStringList actors;
        QList<qint64> counters;
        std::optional<QList<NativeAuthorRun>> runs;
        qint64 runsVersion = -1;
    };

    explicit NativeAttributionIndex(QHash<QString, QString> authors = {});

    // New claims; cached runs stay valid while the actor-to-user map is the same.
    void setClaims(const QList<NativeActorClaim>& claims);
    // The patches of a change to the document (none: anything may have changed).
    void apply(const std::optional<QList<AutomergePatch>>& patches);

    // Reads the texts of the lines from their maps in one call into the engine, so that the reads of each
    // that follow find them kept.
    // When the lines hold many code units to be read afresh, a saved copy is made for their reads.
    void prefetch(AutomergeDocument& doc, const QList<qint64>& elementIds);
    // The line's cached entry, read afresh when it changed; none for a line that cannot be read.
    const Cached* read(AutomergeDocument& doc, qint64 elementId);
    QList<NativeAuthorRun> runs(AutomergeDocument& doc, qint64 elementId);
    // Units per author over the lines (an id given twice counts twice): most units first, then named
    // users before the unnamed, then user ids ascending.
    QList<NativeAuthorShare> shares(AutomergeDocument& doc, const QList<qint64>& elementIds);
    // The line's authors, whoever wrote its newest character first (same tie rules as shares).
    QList<std::optional<QString>> lastAuthors(AutomergeDocument& doc, qint64 elementId);

    // Code units to be read afresh at once from which a saved copy is quicker than their cursors.
    static constexpr qint64 savedCopyUnits = 1000;

    const Stats& stats() const { return m_stats; }
    qint64 authorsVersion() const { return m_authorsVersion; }

private:
    std::optional<NativeAttribution::StoredLine> line(AutomergeDocument& doc, qint64 elementId);
    std::optional<QString> userOf(const QString& actor) const;
    // The document's lines in list order, from the saved copy when one can be had.
    QList<NativeAttribution::StoredLine> walk(AutomergeDocument& doc);
    // Forgets which lines are current when the document changed, except those no change since touched.
    void catchUp(AutomergeDocument& doc);
    // The saved copy of the document as it is now: the one kept, or with `take` a new one (none while
    // a change is open or when the copy cannot be read).
    const NativeDocumentOps::Document* savedCopy(AutomergeDocument& doc, bool take);
    // Fills the record's actors and counters from the saved copy; false when it does not hold the text.
    bool fillFromCopy(AutomergeDocument& doc, Cached& record);

    Stats m_stats;
    QHash<QString, QString> m_authors;
    qint64 m_authorsVersion = 0;
    std::optional<QHash<qint64, NativeAttribution::StoredLine>> m_lines;
    bool m_walked = false;
    QHash<qint64, Cached> m_cache;

    // Lines whose record matched the document when it had the stamp m_stamp (and, when known, these heads).
    quint64 m_stamp = 0;
    std::optional<AutomergeHeads> m_heads;
    QSet<qint64> m_current;
    // The saved copy read when the document had the stamp m_copyStamp (absent when that failed).
    std::optional<NativeDocumentOps::Document> m_copy;
    quint64 m_copyStamp = 0;
};
