#pragma once

#include "shared_adapters/presence/NativePresenceEntry.h"
#include "shared_relay/presence/NativePresence.h"
#include "shared_relay/presence/NativeRosterPeer.h"

#include "model/ScreenplayElementList.h"

#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>

struct NativeJoinedMember;
struct NativeSharedMember;

// Between the editor's text and presence: the writer's selection as their presence, and the roster of
// collaborators as display entries. Pure functions, called on the main thread. Text locations count
// UTF-16 units over the elements' texts, each followed by one separator.
namespace NativePresenceEntries {

// The caret is the selection's end, the anchor its start (only for a non-empty selection).
NativePresence presence(qsizetype location, qsizetype length, const ScreenplayElementList& elements, bool typing);
// The same with the points found by `pointAt` (a location to its point, as `point` gives it).
NativePresence presenceAt(qsizetype location, qsizetype length,
                          const std::function<std::optional<NativePresencePoint>(qint64)>& pointAt, bool typing);
std::optional<NativePresencePoint> point(qint64 location, const ScreenplayElementList& elements);
// One entry per joined member with a fresh peer, in member order, never the writer's own; the presence of
// each comes from that user's connection heard of last. Without `now` every peer counts as fresh.
QList<NativePresenceEntry> entries(const QList<NativeRosterPeer>& peers, const QList<NativeSharedMember>& members,
                                   const QString& selfUserId, bool dark, const std::optional<QDateTime>& now);
// The trimmed name, else the e-mail's part before "@"; may be empty.
QString personName(const NativeJoinedMember& member);
// Up to two letters, upper-cased; "?" when the name gives none.
QString initials(const QString& name);

} // namespace NativePresenceEntries
