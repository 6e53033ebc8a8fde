#pragma once

#include "automerge/AutomergeChangeHash.h"
#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeHeads.h"
#include "shared/authorship/NativeActorClaim.h"
#include "shared/authorship/NativeAttributionEvidence.h"
#include "shared/authorship/NativeRowChange.h"
#include "shared/authorship/NativeSceneChange.h"
#include "shared/model/SharedModelError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Who wrote what, from the document's actor claims (root map "actors", keys actor + "/" + user id, each
// an empty map made by that actor) and the evidence of who delivered which actor's changes. Every
// client reads and writes these claims, so their form is a wire format.
namespace NativeAttribution {

// 2 to 128 lowercase hexadecimal digits, an even number of them.
bool isActorId(const QString& text);
// An unsigned LEB128 of at most 8 bytes and below 2^53, read at `at`, which moves past every byte read.
std::optional<quint64> uleb(QByteArrayView bytes, qsizetype& at);
// Lowercase hexadecimal, two digits a byte: the text of an actor id.
QString hex(QByteArrayView bytes);

// The operation a cursor points at, from the library's text form of a cursor: "counter@actor", or
// "-counter@actor" for one that moves before its item. The start ("s"), the end ("e") and anything
// else point at no operation.
struct CursorOp {
    QString actor;
    qint64 counter = 0;
    friend bool operator==(const CursorOp&, const CursorOp&) = default;
};
std::optional<CursorOp> cursorOp(QStringView text);

// Puts the claim of `actor` by `userId` unless it is there; nothing for a malformed actor, an empty
// user or a document without an "actors" map.
SharedResult<void> claim(AutomergeDocument& doc, const QString& actor, const QString& userId);
// Actor to the users that claim it. A claim counts only when one of its maps (copies that set the key
// at once each leave one) was made by the claimed actor.
// Unreadable values count as absent.
QMap<QString, QSet<QString>> scriptClaims(const AutomergeDocument& doc);
// The claims checked against the evidence, ascending by actor: one claimant borne out by every piece of
// evidence is verified; an unclaimed actor that only one user delivered, in rows only, counts as that
// user's; an actor claimed by several users is no one's.
QList<NativeActorClaim> claims(const AutomergeDocument& doc, const QList<NativeAttributionEvidence>& evidence);
// Actor to user, from the verified claims only.
QHash<QString, QString> authors(const QList<NativeActorClaim>& claims);
// Claimed actors, ascending, that two users claim or that rows from another user than the one claimant
// delivered. Snapshot evidence never contradicts.
QStringList contradicted(const AutomergeDocument& doc, const QList<NativeAttributionEvidence>& evidence);
// Deletes every claim of the given actors, whoever made it.
SharedResult<void> forgetClaims(AutomergeDocument& doc, const QStringList& actors);

// The change chunks of a batch in order; none when the bytes are empty or not change chunks only.
std::optional<QList<NativeRowChange>> rowChanges(QByteArrayView bytes);
// The actor table of a saved document, in table order; none when it does not begin with one.
std::optional<QStringList> snapshotActors(QByteArrayView bytes);
// Evidence for a snapshot `authorId` sealed, loaded over `before`. The first snapshot gives each listed
// actor to its single claimant (the empty author otherwise); a later one gives `authorId` every actor of
// the changes it brought, own actor left out, ascending.
QList<NativeAttributionEvidence> snapshotEvidence(AutomergeDocument& doc, const std::optional<QStringList>& actors,
                                                  const QString& authorId, const AutomergeHeads& before, bool first,
                                                  const QString& ownActor);

// One entry of the document's "elements" list: the line's map, its text object when "text" holds one,
// and its element id when "id" holds an acceptable one.
struct StoredLine {
    AutomergeObjectId map;
    std::optional<AutomergeObjectId> text;
    std::optional<qint64> id;
    qsizetype at = -1; // its place in the list when it was read
    friend bool operator==(const StoredLine&, const StoredLine&) = default;
};
// A visible line's text and type ("action" when the type is missing).
struct LineState {
    QString text;
    QString type;
    friend bool operator==(const LineState&, const LineState&) = default;
};

// Reads take optional heads: none reads the document as it is now. A failed read counts as missing.
std::optional<AutomergeObjectId> elementList(const AutomergeDocument& doc,
                                             const std::optional<AutomergeHeads>& heads = {});
// The maps of the line list in order; lines without text or id stay in.
QList<StoredLine> storedLines(const AutomergeDocument& doc, const std::optional<AutomergeHeads>& heads = {});
// The same now, without the text objects (left none): for finding lines by id.
QList<StoredLine> storedLineIds(const AutomergeDocument& doc);
// None for a line without a text object, one that does not read, or one soft-deleted ("deletedAs"
// equal to its text).
std::optional<LineState> lineState(const AutomergeDocument& doc, const StoredLine& line,
                                   const std::optional<AutomergeHeads>& heads = {});
// Each id to its first visible line, or to its first line when none is visible (read now).
QHash<qint64, StoredLine> linesById(const AutomergeDocument& doc, const QList<StoredLine>& lines);
// An element id: a whole number of magnitude at most 2^53 - 1, however the number was typed.
std::optional<qint64> lineId(const std::optional<AutomergeValue>& value);
// "_root" or "counter@actor", the form the change reader names objects by.
std::optional<QString> opString(const AutomergeObjectId& id);

// The scenes whose lines changed between `since` and `until` (now when none), in script order, each
// with the users whose changes in between touched its changed lines. `authorOf` names an actor's user,
// or none. Never fails: anything unreadable gives fewer or no scenes.
QList<NativeSceneChange> changesSince(AutomergeDocument& doc, const AutomergeHeads& since,
                                      const std::optional<AutomergeHeads>& until,
                                      const std::function<std::optional<QString>(const QString& actor)>& authorOf);

} // namespace NativeAttribution
