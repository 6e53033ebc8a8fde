#pragma once

#include "reporting/crash/NativeCrashEvent.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// Everything a crash report carries passes this allow-list before it leaves the computer: what the
// tables name survives, free text survives only in a known shape, and everything else is removed or
// replaced by "[scrubbed]". Paths outside the system folders are cut to a bundle-relative part or a
// file name; home folders inside texts become "~/". Pure functions over tables built once; safe from
// any thread.
namespace NativeCrashScrubbing {

inline constexpr auto marker = "[scrubbed]";
// Our client's own name: its breadcrumbs are "<name>.event", its threads "app.<name>.…".
inline constexpr auto clientName = "qwcrash";

const QSet<QString>& allowedTags();
const QHash<QString, QSet<QString>>& allowedHangTags();
const QHash<QString, QSet<QString>>& allowedContexts();
const QSet<QString>& allowedBreadcrumbCategories();

// Changes the event in place and returns it; never drops it. `supportCodes` newest first.
NativeCrashEvent scrub(NativeCrashEvent event, const QList<QString>& supportCodes,
                       const QMap<QString, QString>& hangTags);
// The breadcrumb without its message, origin and unlisted data; nothing when its category is not allowed.
std::optional<NativeCrashBreadcrumb> scrubBreadcrumb(NativeCrashBreadcrumb breadcrumb);
// At least one exception whose mechanism is exactly "AppHang".
bool isAppHang(const NativeCrashEvent& event);
QString strippedPath(const QString& path);
// Every "/Users/<name>/", "/home/<name>/" and "/root/" in the text shortened to "~/".
QString shortenedHomeFolders(const QString& text);
bool isAllowedThreadName(const QString& name);

} // namespace NativeCrashScrubbing
