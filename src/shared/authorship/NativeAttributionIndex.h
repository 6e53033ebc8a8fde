#pragma once

#include "automerge/AutomergeObjectId.h"
#include "automerge/AutomergePatch.h"
#include "shared/authorship/NativeActorClaim.h"
#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeAuthorRun.h"
#include "shared/authorship/NativeAuthorShare.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AutomergeDocument;

// Who wrote each character of the open script's lines, for the author colours and shares. Each UTF-16
// unit of a line's text is traced to the operation that inserted it (the document's cursor at that
// position names it), and the operation's actor to a user through the verified claims. What was read
// is cached per line and read again only when the line's text object or text changed. Owned by one
// engine and used only where its document lives.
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
    void prefetch(const AutomergeDocument& doc, const QList<qint64>& elementIds);
    // The line's cached entry, read afresh when it changed; none for a line that cannot be read.
    const Cached* read(const AutomergeDocument& doc, qint64 elementId);
    QList<NativeAuthorRun> runs(const AutomergeDocument& doc, qint64 elementId);
    // Units per author over the lines (an id given twice counts twice): most units first, then named
    // users before the unnamed, then user ids ascending.
    QList<NativeAuthorShare> shares(const AutomergeDocument& doc, const QList<qint64>& elementIds);
    // The line's authors, whoever wrote its newest character first (same tie rules as shares).
    QList<std::optional<QString>> lastAuthors(const AutomergeDocument& doc, qint64 elementId);

    const Stats& stats() const { return m_stats; }
    qint64 authorsVersion() const { return m_authorsVersion; }

private:
    std::optional<NativeAttribution::StoredLine> line(const AutomergeDocument& doc, qint64 elementId);
    std::optional<QString> userOf(const QString& actor) const;

    Stats m_stats;
    QHash<QString, QString> m_authors;
    qint64 m_authorsVersion = 0;
    std::optional<QHash<qint64, NativeAttribution::StoredLine>> m_lines;
    bool m_walked = false;
    QHash<qint64, Cached> m_cache;
};
