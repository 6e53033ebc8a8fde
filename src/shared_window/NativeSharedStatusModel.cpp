/*
 * Maps a session's status, stop and durability to the message to show, and to whether edits are
 * allowed. words() holds the message for each engine status; view() puts a stop before it and
 * rewrites it as a warning when the changes cannot be kept. The tone picks the place: the status
 * views show a blocking message on a card over the script, and a notice or warning with a detail
 * in a banner. Nothing here keeps state, so the same input gives the same message.
 */
#include "shared_window/NativeSharedStatusModel.h"

#include "shared_session/NativeSharedSessionState.h"

namespace {

using Tone = NativeSharedStatusView::Tone;
using Action = NativeSharedStatusView::Action;

// A null `detail` leaves the optional empty, which is not the same as an empty text: the banner
// shows only for a message that has a detail.
NativeSharedStatusView make(const char* label, const char* detail, Tone tone, std::optional<Action> action)
{
    NativeSharedStatusView view;
    view.label = QString::fromUtf8(label);
    if (detail)
        view.detail = QString::fromUtf8(detail);
    view.tone = tone;
    view.action = action;
    return view;
}

// The message of the engine's status alone.
NativeSharedStatusView words(NativeSharedSyncStatus status)
{
    // No default case, so a compiler that checks enum switches can point out a status added later.
    // The return after the switch serves a value outside the enumerators.
    switch (status) {
    case NativeSharedSyncStatus::opening:
        return make("Opening", nullptr, Tone::quiet, std::nullopt);
    case NativeSharedSyncStatus::saved:
        return make("Saved", nullptr, Tone::quiet, std::nullopt);
    case NativeSharedSyncStatus::saving:
        return make("Saving", nullptr, Tone::quiet, std::nullopt);
    // No status of the engine's own rule: its hold order leaves it out, and without a hold pending work
    // reads as saving. So it has the words of saving, and editing as saving (the read-only access keeps
    // the document from taking edits).
    case NativeSharedSyncStatus::readOnlyPending:
        return words(NativeSharedSyncStatus::saving);
    case NativeSharedSyncStatus::offline:
        return make("Offline", "Your changes are saved on this device and go up when you're back online.", Tone::notice,
                    std::nullopt);
    case NativeSharedSyncStatus::waitingForKey:
        return make("Waiting for access", "Opens once someone else on this script has Quirewell open.", Tone::notice,
                    std::nullopt);
    case NativeSharedSyncStatus::inTrash:
        return make("In the trash", "This script is in the trash. Your changes are saved on this device.",
                    Tone::warning, Action::library);
    case NativeSharedSyncStatus::tooLarge:
        return make("Change too large",
                    "One change is too large to send yet. It's kept on this device, and the changes after it wait "
                    "behind it.",
                    Tone::warning, std::nullopt);
    case NativeSharedSyncStatus::snapshotUnreadable:
        return make("Saved, needs repair",
                    "This script's saved copy repairs itself when an up-to-date collaborator opens it.", Tone::notice,
                    std::nullopt);
    case NativeSharedSyncStatus::removed:
        return make("No access", "You no longer have access to this script.", Tone::blocking, Action::library);
    case NativeSharedSyncStatus::needsUpdate:
        return make("Update needed",
                    "This script has changes from a newer version of Quirewell. Update Quirewell to open them.",
                    Tone::blocking, Action::checkForUpdates);
    }
    return make("Saved", nullptr, Tone::quiet, std::nullopt);
}

// Two endings for changes that cannot be kept: this one where waiting does not help and the text
// has to be copied out, the next where an open window may still get them saved.
constexpr auto cannotKeep = "This computer can't keep these changes. Copy anything you need before you leave.";
constexpr auto cannotKeepForLater =
    "This computer can't keep your changes for later. Keep this window open until they're saved.";

// Keeps the label of the state and replaces the rest: warning tone, the given detail and no
// action.
NativeSharedStatusView warning(const QString& label, const char* detail)
{
    NativeSharedStatusView view = make("", detail, Tone::warning, std::nullopt);
    view.label = label;
    return view;
}

} // namespace

NativeSharedStatusView NativeSharedStatusModel::view(NativeSharedSyncStatus status, bool durable,
                                                     std::optional<NativeSharedStop> stopped, bool holdsUnsent)
{
    // Each stop here returns, so the engine's status is not looked at once the session has
    // stopped.
    if (stopped) {
        switch (*stopped) {
        case NativeSharedStop::removed:
            // The same stop changes its tone with `durable`. Blocking puts the card over the
            // script; when the changes exist only in the window, a warning goes to the banner
            // instead, and the text stays uncovered for copying.
            return durable
                ? make("No access", "You no longer have access to this script.", Tone::blocking, Action::library)
                : make("No access", cannotKeep, Tone::warning, std::nullopt);
        case NativeSharedStop::collaborationOff:
            return durable ? make("Sharing is off",
                                  "Shared scripts are turned off right now. Your changes are saved on this device.",
                                  Tone::blocking, Action::library)
                           : make("Sharing is off",
                                  "Sharing is off, and this computer can't keep your changes. Copy anything you need "
                                  "before you leave.",
                                  Tone::warning, std::nullopt);
        case NativeSharedStop::signedOut:
            return durable
                ? make("Signed out", "You signed out on this computer. Sign in again to keep working on this script.",
                       Tone::blocking, Action::signIn)
                : make("Signed out", cannotKeep, Tone::warning, std::nullopt);
        // The one stop that is not blocking when the changes are kept, to match editable(), which
        // lets the writer go on after it.
        case NativeSharedStop::sessionEnded:
            return durable ? make("Signed out",
                                  "Your sign-in has ended. Editing stays available on this computer, and your changes "
                                  "go up once you sign in again.",
                                  Tone::notice, Action::signIn)
                           : make("Signed out", cannotKeepForLater, Tone::warning, std::nullopt);
        }
    }
    const NativeSharedStatusView plain = words(status);
    if (durable) {
        // The store works, yet unsent changes are still held in the window while the key is
        // missing, so the usual notice would leave out that closing loses them. Without held
        // changes the plain message stands.
        if (status == NativeSharedSyncStatus::waitingForKey && holdsUnsent)
            return warning(plain.label,
                           "Your latest changes are only in this window while it waits for access. Keep it "
                           "open until they're saved.");
        return plain;
    }
    // Asked first because this status has the warning tone: it would pass the blocking test below
    // and end in the advice to wait until the changes are saved, though the change is too large to
    // send.
    if (status == NativeSharedSyncStatus::tooLarge)
        return warning(plain.label,
                       "One change is too large to send, and this computer can't keep it or the changes "
                       "after it. Copy anything you need before you leave.");
    // True for removed and needsUpdate. Their card would cover text that exists nowhere else, so
    // they become warnings too.
    if (plain.tone == Tone::blocking)
        return warning(plain.label, cannotKeep);
    // Holds for the quiet states as well: saved with `durable` false gives the label "Saved" with
    // a warning tone and the advice to keep the window open.
    return warning(plain.label, cannotKeepForLater);
}

NativeSharedStatusView NativeSharedStatusModel::view(const NativeSharedSessionState& state)
{
    return view(state.status, state.durable, state.stopped, state.holdsUnsent);
}

// Asks from the outside in: the window itself, then a stop, then the engine's status. One refusal
// is enough.
bool NativeSharedStatusModel::editable(bool open, const NativeSharedSessionState& state, bool freezing)
{
    if (!open || freezing)
        return false;
    // An ended sign-in does not lock the script by itself, but the status below still can:
    // sessionEnded together with opening is not editable.
    if (state.stopped && *state.stopped != NativeSharedStop::sessionEnded)
        return false;
    switch (state.status) {
    case NativeSharedSyncStatus::opening:
    case NativeSharedSyncStatus::waitingForKey:
    case NativeSharedSyncStatus::removed:
    case NativeSharedSyncStatus::needsUpdate:
        return false;
    // Further edits queue up behind the change that cannot be sent, so they are allowed only while
    // the store can keep them.
    case NativeSharedSyncStatus::tooLarge:
        return state.durable;
    // Covers saved, saving, offline, inTrash, snapshotUnreadable and readOnlyPending. These stay
    // editable here even when `durable` is false; the warning from view() tells the writer.
    default:
        return true;
    }
}

// Taken from words(), so the width that the toolbar label reserves follows a change of these
// texts.
QStringList NativeSharedStatusModel::typingLabels()
{
    return {words(NativeSharedSyncStatus::saving).label, words(NativeSharedSyncStatus::saved).label};
}
