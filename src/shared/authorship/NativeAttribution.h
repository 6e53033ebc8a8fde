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

// Puts the claim of `actor` by `userId` unless it is there; nothing for a malformed actor, an empty
// user or a document without an "actors" map.
SharedResult<void> claim(AutomergeDocument& doc, const QString& actor, const QString& userId);
// Actor to the users that claim it. A claim counts only when its map was made by the claimed actor.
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

// The scenes whose lines changed between two sets of heads, in script order, with the users behind the
// changes made in between. `authorOf` names an actor's user, or none.
SharedResult<QList<NativeSceneChange>>
changesSince(AutomergeDocument& doc, const AutomergeHeads& since, const AutomergeHeads& until,
             const std::function<std::optional<QString>(const QString& actor)>& authorOf);

} // namespace NativeAttribution
