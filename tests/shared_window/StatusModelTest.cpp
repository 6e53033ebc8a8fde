/*
 * Checks how a session's sync status, durable flag, optional stop and unsent work turn into what
 * the window shows and whether the script may be edited. One table feeds
 * NativeSharedStatusModel::view and hands the resulting view on to
 * NativeSharedStatusWords::symbol; a second table feeds NativeSharedStatusModel::editable. Between
 * them, a sweep over combinations holds the view to a single rule for stores that are not durable.
 * The calls are static and keep nothing from one row to the next, so rows can be added or
 * reordered freely, and a change of wording or tone has to be matched in its row.
 */
#include "shared_session/NativeSharedSessionState.h"
#include "shared_window/NativeSharedStatusModel.h"
#include "shared_window/NativeSharedStatusWords.h"

#include <gtest/gtest.h>

namespace {

using Status = NativeSharedSyncStatus;
using Stop = NativeSharedStop;
using Tone = NativeSharedStatusView::Tone;
using Action = NativeSharedStatusView::Action;

// Used where the work is about to be out of reach, as in A2 (removed), A6 (signed out) and A12:
// the advice is to copy the text out.
const QString cannotKeep =
    QStringLiteral("This computer can't keep these changes. Copy anything you need before you leave.");
// Used where the changes may still go up later, as in A8 (session ended) and A13: the advice is to
// keep the window open.
const QString cannotKeepForLater =
    QStringLiteral("This computer can't keep your changes for later. Keep this window open until they're saved.");

// The fields follow the order of the braces in the table: the row's name, the four arguments of
// view(), then the expected result. Initialisation goes by position, so a new field must go into
// each row at the same place.
struct ViewCase {
    const char* row;
    Status status;
    bool durable;
    std::optional<Stop> stopped;
    // Tells two waitingForKey rows apart. With durable true and no stop, A9 has unsent work and
    // must give a warning to keep the window open, while "B waitingForKey" has none and gives only
    // a notice.
    bool holdsUnsent;
    QString label;
    // Empty means the view has no second sentence at all, which is not the same as an empty
    // string.
    std::optional<QString> detail;
    Tone tone;
    std::optional<Action> action;
    QString symbol;
};

// Goes through view() and symbol() together, because the symbol is worked out from the finished
// view and not from the status.
TEST(SharedStatusModel, EveryStateGivesItsMessageAndSymbol)
{
    // A stop outranks the status: A3 is offline with collaborationOff and must read "Sharing is
    // off", not "Offline". After that, durable picks the variant. A1 and A2 differ in that flag
    // alone: A1 blocks and offers the library, A2 is a warning without a button that asks the
    // writer to copy the text.
    const std::vector<ViewCase> cases{
        // Rule A: stops first, then the store.
        {"A1", Status::saved, true, Stop::removed, false, "No access", "You no longer have access to this script.",
         Tone::blocking, Action::library, "exclamationmark.triangle"},
        {"A2", Status::saved, false, Stop::removed, false, "No access", cannotKeep, Tone::warning, std::nullopt,
         "exclamationmark.triangle"},
        {"A3", Status::offline, true, Stop::collaborationOff, false, "Sharing is off",
         "Shared scripts are turned off right now. Your changes are saved on this device.", Tone::blocking,
         Action::library, "pause.circle"},
        {"A4", Status::saved, false, Stop::collaborationOff, false, "Sharing is off",
         "Sharing is off, and this computer can't keep your changes. Copy anything you need before you leave.",
         Tone::warning, std::nullopt, "pause.circle"},
        {"A5", Status::saved, true, Stop::signedOut, false, "Signed out",
         "You signed out on this computer. Sign in again to keep working on this script.", Tone::blocking,
         Action::signIn, "exclamationmark.triangle"},
        {"A6", Status::saved, false, Stop::signedOut, true, "Signed out", cannotKeep, Tone::warning, std::nullopt,
         "exclamationmark.triangle"},
        {"A7", Status::saved, true, Stop::sessionEnded, false, "Signed out",
         "Your sign-in has ended. Editing stays available on this computer, and your changes go up once you sign in "
         "again.",
         Tone::notice, Action::signIn, "checkmark.icloud"},
        {"A8", Status::saved, false, Stop::sessionEnded, false, "Signed out", cannotKeepForLater, Tone::warning,
         std::nullopt, "exclamationmark.triangle"},
        {"A9", Status::waitingForKey, true, std::nullopt, true, "Waiting for access",
         "Your latest changes are only in this window while it waits for access. Keep it open until they're saved.",
         Tone::warning, std::nullopt, "lock"},
        {"A11", Status::tooLarge, false, std::nullopt, false, "Change too large",
         "One change is too large to send, and this computer can't keep it or the changes after it. Copy anything you "
         "need before you leave.",
         Tone::warning, std::nullopt, "exclamationmark.triangle"},
        {"A12 removed", Status::removed, false, std::nullopt, false, "No access", cannotKeep, Tone::warning,
         std::nullopt, "exclamationmark.triangle"},
        {"A12 needsUpdate", Status::needsUpdate, false, std::nullopt, false, "Update needed", cannotKeep, Tone::warning,
         std::nullopt, "exclamationmark.triangle"},
        {"A13 saved", Status::saved, false, std::nullopt, false, "Saved", cannotKeepForLater, Tone::warning,
         std::nullopt, "exclamationmark.triangle"},
        {"A13 offline", Status::offline, false, std::nullopt, false, "Offline", cannotKeepForLater, Tone::warning,
         std::nullopt, "icloud.slash"},
        // Rule B through A10: a durable store and no stop.
        {"B opening", Status::opening, true, std::nullopt, false, "Opening", std::nullopt, Tone::quiet, std::nullopt,
         "arrow.triangle.2.circlepath.icloud"},
        {"B saved", Status::saved, true, std::nullopt, false, "Saved", std::nullopt, Tone::quiet, std::nullopt,
         "checkmark.icloud"},
        {"B saving", Status::saving, true, std::nullopt, true, "Saving", std::nullopt, Tone::quiet, std::nullopt,
         "arrow.triangle.2.circlepath.icloud"},
        // Not a status of the engine's rule: pending work without a hold reads as saving.
        {"B readOnlyPending", Status::readOnlyPending, true, std::nullopt, true, "Saving", std::nullopt, Tone::quiet,
         std::nullopt, "arrow.triangle.2.circlepath.icloud"},
        {"A13 readOnlyPending", Status::readOnlyPending, false, std::nullopt, true, "Saving", cannotKeepForLater,
         Tone::warning, std::nullopt, "arrow.triangle.2.circlepath.icloud"},
        {"A1 readOnlyPending", Status::readOnlyPending, true, Stop::removed, true, "No access",
         "You no longer have access to this script.", Tone::blocking, Action::library, "exclamationmark.triangle"},
        {"B offline", Status::offline, true, std::nullopt, false, "Offline",
         "Your changes are saved on this device and go up when you're back online.", Tone::notice, std::nullopt,
         "icloud.slash"},
        {"B waitingForKey", Status::waitingForKey, true, std::nullopt, false, "Waiting for access",
         "Opens once someone else on this script has Quirewell open.", Tone::notice, std::nullopt, "lock"},
        {"B inTrash", Status::inTrash, true, std::nullopt, false, "In the trash",
         "This script is in the trash. Your changes are saved on this device.", Tone::warning, Action::library,
         "exclamationmark.triangle"},
        {"B tooLarge", Status::tooLarge, true, std::nullopt, false, "Change too large",
         "One change is too large to send yet. It's kept on this device, and the changes after it wait behind it.",
         Tone::warning, std::nullopt, "exclamationmark.triangle"},
        {"B snapshotUnreadable", Status::snapshotUnreadable, true, std::nullopt, false, "Saved, needs repair",
         "This script's saved copy repairs itself when an up-to-date collaborator opens it.", Tone::notice,
         std::nullopt, "checkmark.icloud"},
        {"B removed", Status::removed, true, std::nullopt, false, "No access",
         "You no longer have access to this script.", Tone::blocking, Action::library, "exclamationmark.triangle"},
        {"B needsUpdate", Status::needsUpdate, true, std::nullopt, false, "Update needed",
         "This script has changes from a newer version of Quirewell. Update Quirewell to open them.", Tone::blocking,
         Action::checkForUpdates, "exclamationmark.triangle"},
    };
    // The checks are EXPECT and not ASSERT, so one wrong row does not hide the rows after it, and
    // the row name in the message says which one failed.
    for (const ViewCase& c : cases) {
        const NativeSharedStatusView view =
            NativeSharedStatusModel::view(c.status, c.durable, c.stopped, c.holdsUnsent);
        EXPECT_EQ(view.label, c.label) << c.row;
        // Optionals compare equal when both are empty or both hold equal values, so a row with
        // nullopt also proves that no detail was given.
        EXPECT_EQ(view.detail, c.detail) << c.row;
        EXPECT_EQ(view.tone, c.tone) << c.row;
        // The same holds here: nullopt in the row fails if the view offers a button.
        EXPECT_EQ(view.action, c.action) << c.row;
        // The label alone does not settle the symbol. "Saved" goes with checkmark.icloud when
        // durable and with exclamationmark.triangle in "A13 saved"; "Signed out" differs in the
        // same way between A7 and A8.
        EXPECT_EQ(NativeSharedStatusWords::symbol(view), c.symbol) << c.row;
    }
}

// Runs ten statuses against five stops, 50 views in all, with durable false. The table above pins
// the wording of chosen rows; this pins the rule that binds them: a warning, no button, and a
// detail. A blocking card would cover text that no store has kept.
TEST(SharedStatusModel, NoStateThatIsNotDurableBlocks)
{
    for (Status status :
         {Status::opening, Status::saved, Status::saving, Status::offline, Status::waitingForKey, Status::inTrash,
          Status::tooLarge, Status::snapshotUnreadable, Status::removed, Status::needsUpdate}) {
        // The empty optional stands for no stop. The others are wrapped in std::optional because
        // the elements of a braced list in a range-for must share one type.
        for (std::optional<Stop> stop :
             {std::optional<Stop>(), std::optional(Stop::removed), std::optional(Stop::collaborationOff),
              std::optional(Stop::signedOut), std::optional(Stop::sessionEnded)}) {
            // Unsent work is held true throughout, so each view is asked for in the state with
            // something to lose.
            const NativeSharedStatusView view = NativeSharedStatusModel::view(status, false, stop, true);
            EXPECT_EQ(view.tone, Tone::warning);
            EXPECT_FALSE(view.action);
            // Tests that a detail is present, not what it says.
            EXPECT_TRUE(view.detail);
        }
    }
}

// editable() takes the open and freezing flags beside the state, and each of the two alone is
// enough to refuse editing: the second and third rows differ from the first in one flag each.
TEST(SharedStatusModel, EditingFollowsTheBindingTheStopAndTheStatus)
{
    struct Case {
        bool open;
        bool freezing;
        Status status;
        bool durable;
        std::optional<Stop> stopped;
        bool editable;
    };
    // Neighbouring rows show what decides. tooLarge stays editable while durable and is refused
    // when not, whereas offline stays editable without a durable store. readOnlyPending is
    // editable by itself and refused once Stop::removed is added. Of the four stops, sessionEnded
    // alone leaves editing on.
    const std::vector<Case> cases{
        {true, false, Status::saved, true, std::nullopt, true},
        {false, false, Status::saved, true, std::nullopt, false},
        {true, true, Status::saved, true, std::nullopt, false},
        {true, false, Status::saving, true, std::nullopt, true},
        {true, false, Status::readOnlyPending, true, std::nullopt, true},
        {true, false, Status::readOnlyPending, true, Stop::removed, false},
        {true, false, Status::offline, false, std::nullopt, true},
        {true, false, Status::inTrash, true, std::nullopt, true},
        {true, false, Status::snapshotUnreadable, true, std::nullopt, true},
        {true, false, Status::opening, true, std::nullopt, false},
        {true, false, Status::waitingForKey, true, std::nullopt, false},
        {true, false, Status::removed, false, std::nullopt, false},
        {true, false, Status::needsUpdate, true, std::nullopt, false},
        {true, false, Status::tooLarge, true, std::nullopt, true},
        {true, false, Status::tooLarge, false, std::nullopt, false},
        {true, false, Status::saved, true, Stop::sessionEnded, true},
        {true, false, Status::saved, true, Stop::signedOut, false},
        {true, false, Status::saved, true, Stop::removed, false},
        {true, false, Status::saved, true, Stop::collaborationOff, false},
    };
    for (const Case& c : cases) {
        // Made anew for each row, so fields the table does not set keep their defaults and nothing
        // carries over from the row before.
        NativeSharedSessionState state;
        state.status = c.status;
        state.durable = c.durable;
        state.stopped = c.stopped;
        // These rows have no name, so the inputs themselves are printed on failure, the status as
        // its number and the flags as 0 or 1. The stop is not printed: two rows that differ only
        // there give the same message.
        EXPECT_EQ(NativeSharedStatusModel::editable(c.open, state, c.freezing), c.editable)
            << int(c.status) << " durable " << c.durable << " open " << c.open << " freezing " << c.freezing;
    }
}

// The comparison is exact, including case, so a changed title must be changed here too.
TEST(SharedStatusModel, ActionButtonsAreTitledByTheirAction)
{
    EXPECT_EQ(NativeSharedStatusWords::actionTitle(Action::checkForUpdates), QStringLiteral("Check for Updates"));
    EXPECT_EQ(NativeSharedStatusWords::actionTitle(Action::library), QStringLiteral("Go to library"));
    EXPECT_EQ(NativeSharedStatusWords::actionTitle(Action::signIn), QStringLiteral("Sign In"));
}

} // namespace
