#pragma once

#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeHeads.h"
#include "shared/model/NativeCollisions.h"
#include "shared/model/SharedModelError.h"

#include <QList>
#include <QSet>

#include <optional>

// Finding, settling and resolving the competing versions of lines two writers rewrote at once. The
// versions' layout in a line ("versions", "chosen") is the shared model's (shared/model/NativeCollisions.h).
namespace NativeCollisions {

// The lines both sides rewrote since their common history: each side removed more than half of the
// line's text there (every unit its changes deleted counts, wherever it stood) and the two arrived at
// different texts. `local` are the heads before a merge,
// `remote` the heads it added. Versions come sorted by key.
SharedResult<QList<NativeRewriteCollision>> detect(AutomergeDocument& doc, const AutomergeHeads& local,
                                                   const AutomergeHeads& remote);
// The heads of the history both sets of heads share.
SharedResult<AutomergeHeads> commonHistory(AutomergeDocument& doc, const AutomergeHeads& a, const AutomergeHeads& b);

// A version taken when only part of one side's work had come in: that side's text then, in one of the
// line's versions maps (writers who recorded at once made one each). `current` is the text the same
// side has now.
struct StaleVersion {
    AutomergeObjectId line;
    AutomergeObjectId versions;
    QString key;
    NativeVersion current;
};
// The open collisions that more of one side's work has caught up with: `remote` extends the heads a
// version was taken at, so the line's text in the shared history is that version and `remote` moved
// it on, in whichever versions map of the line it stands. Reads only.
SharedResult<QList<StaleVersion>> staleVersions(AutomergeDocument& doc, const AutomergeHeads& local,
                                                const AutomergeHeads& remote);
// Puts each side's text now in place of the one taken from part of its work.
SharedResult<void> catchUp(AutomergeDocument& doc, const QList<StaleVersion>& stale);

// After remote changes came in: in the given lines (every line when none are given), moves what only
// a concurrent versions map holds into the one a plain read gives, and removes from every versions map
// the versions the line's choice has already seen, unless exactly one unseen version would remain.
// Reads `current` when given, writes `doc`.
SharedResult<void> settle(AutomergeDocument& doc, const std::optional<QSet<AutomergeObjectId>>& lines,
                          const AutomergeDocument* current = nullptr);
// Makes one of a line's recorded versions its text, removes the versions it saw from every versions
// map of the line and records the choice; a text that is not one of them changes nothing.
SharedResult<void> resolve(AutomergeDocument& doc, qint64 elementId, const QString& text);
// Ends a line's restored state: drops "deletedAs" once the text differs from it.
SharedResult<void> acknowledgeRestored(AutomergeDocument& doc, qint64 elementId);

// Of a text doubled by two identical choices made at once, deletes the copy typed later (by operation
// counter, then actor); nothing unless each half is one run of one actor's typing and the actors differ.
SharedResult<void> removeLaterCopy(AutomergeDocument& doc, const AutomergeObjectId& text, qint64 half);

// A text as a JSON string: quotes, backslashes and control characters escaped, all else as it is.
QString jsonString(QStringView text);
// The value of "chosen": {"key": the chosen version's key, "seen": the keys known then, ascending}.
QString choiceMarker(const QString& key, QStringList seen);
struct Choice {
    QString key;
    QStringList seen;
};
std::optional<Choice> choiceOf(const AutomergeValue& value);

} // namespace NativeCollisions
