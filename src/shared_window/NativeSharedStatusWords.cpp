/*
 * Maps a status's label and tone to a symbol name, and an action to its button title, through
 * stateless lookups where the first match decides.
 */
#include "shared_window/NativeSharedStatusWords.h"

QString NativeSharedStatusWords::symbol(const NativeSharedStatusView& view)
{
    // Exact label comparisons, so a label keeps its symbol whatever tone it was given.
    if (view.label == QLatin1String("Opening") || view.label == QLatin1String("Saving"))
        return QStringLiteral("arrow.triangle.2.circlepath.icloud");
    if (view.label == QLatin1String("Offline"))
        return QStringLiteral("icloud.slash");
    if (view.label == QLatin1String("Sharing is off"))
        return QStringLiteral("pause.circle");
    if (view.label == QLatin1String("Waiting for access"))
        return QStringLiteral("lock");
    // Reached only when no label above matched, so "Sharing is off" with a blocking tone still
    // gets pause.circle, not the triangle.
    if (view.tone == NativeSharedStatusView::Tone::warning || view.tone == NativeSharedStatusView::Tone::blocking)
        return QStringLiteral("exclamationmark.triangle");
    return QStringLiteral("checkmark.icloud");
}

QString NativeSharedStatusWords::actionTitle(NativeSharedStatusView::Action action)
{
    switch (action) {
    case NativeSharedStatusView::Action::checkForUpdates:
        return QStringLiteral("Check for Updates");
    case NativeSharedStatusView::Action::library:
        return QStringLiteral("Go to library");
    case NativeSharedStatusView::Action::signIn:
        return QStringLiteral("Sign In");
    }
    // The switch has no default, which lets a compiler warn about an unhandled action; a value
    // outside the three gets an empty title.
    return {};
}
