#pragma once

#include "shared_authorship/NativeAuthorView.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ScreenplayElement;
struct NativeSharedMember;

// How authors are named, grouped and ordered in the authorship views.
namespace NativeAttributionNames {

// "", "A", "A and B", "A, B and C".
QString joinNames(const QStringList& names);
// A joined member by their name and colour; no user id is "Unknown"; a user who is no longer a member
// is "Someone no longer on this script"; both in grey.
NativeAuthorView view(const std::optional<QString>& userId, const QList<NativeSharedMember>& members,
                      const std::optional<QString>& selfUserId, bool dark);
// Each author once, former members as one entry, the writer first.
QList<NativeAuthorView> authorList(const QList<NativeAuthorView>& views);
// One entry per author (former members together), most units first.
QList<NativeAuthorShareView> shareList(const QList<NativeAuthorShareView>& shares);
// The ids of the scene holding the element: from the scene heading at or before it up to the next one
// (from the start above the first heading); empty when the id is not in the script.
QList<qint64> sceneLines(const QList<ScreenplayElement>& elements, qint64 elementId);

inline constexpr auto unknown = "Unknown";
inline constexpr auto formerOne = "Someone no longer on this script";
inline constexpr auto formerMany = " people no longer on this script";

} // namespace NativeAttributionNames
