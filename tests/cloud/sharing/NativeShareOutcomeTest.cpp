// What the window shows at the end of a share, and every text the share operations write, byte for byte.
#include "cloud/sharing/NativeCloudSharing.h"
#include "cloud/sharing/NativeShareOutcome.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Result = NativeFirstShareResult;
using Outcome = NativeShareOutcome;
using Local = NativeFirstShareLocalCode;
constexpr auto encryption = NativeShareProgress::Action::encryption;

// Builds a refusal decided on this computer. An id means that the script had already taken a new
// identity when the share was refused.
Result refusedLocally(Local code, std::optional<QString> id = {})
{
    return {Result::Refused{{code}, std::move(id)}};
}

// The same refusal with a code from the service. Both kinds share one field, so the type of the
// code tells them apart.
Result refusedByService(NativeCollaborationCode::Value code, std::optional<QString> id = {})
{
    return {Result::Refused{{NativeCollaborationCode(code)}, std::move(id)}};
}

// Only the id is filled in, as it is the one part of the row that reaches the outcome.
Result sharedAs(const QString& id)
{
    NativeSharedLibraryRow row;
    row.id = id;
    return {Result::Shared{row}};
}

// `sent` tells whether the request had gone out before the trouble began. If it had, the writer is
// told that the connection dropped, since nobody can promise that nothing changed.
Result unavailable(NativeFirstShareUnavailable reason, bool sent, std::optional<QString> id = {})
{
    return {Result::Unavailable{reason, sent, std::move(id)}};
}

// One result with the outcome expected for it. `retried` says whether the run has used up its one
// retry.
struct Case {
    const char* name;
    Result result;
    bool retried;
    Outcome expected;
};

// Runs the mapping from result to outcome as a plain function, with no window or service. Two
// inputs besides the result's kind steer it: whether a retry was made, and whether the script was
// renamed.
TEST(NativeShareOutcome, EveryResultMapsToWhatTheWindowShows)
{
    // Given as the id in the last rows. It rules out a retry: Stale with revision 7 and no id
    // gives Retry{7}, but with this id it gives the message, although `retried` is false. It also
    // drops "Nothing changed." from the texts that carry it.
    const QString renamed = u"renamed-1"_s;
    // A retry is offered once. Stale with revision 7 gives Retry{7} the first time and a message
    // the second. A key mismatch also retries once, but its Retry is empty because there is no
    // revision to wait for. Stale without a revision asks for a reload instead.
    const QList<Case> cases = {
        {"shared", sharedAs(u"s-1"_s), false, {Outcome::Shared{u"s-1"_s}}},
        {"stale without revision", {Result::Stale{}}, false, {Outcome::Reload{}}},
        {"stale first time", {Result::Stale{7, {}}}, false, {Outcome::Retry{7}}},
        {"stale again",
         {Result::Stale{7, {}}},
         true,
         Outcome::message(u"This script changed on another device. Try sharing again."_s)},
        {"encryption off", refusedLocally(Local::encryptionOff), false,
         Outcome::message(u"Turn on encryption to share scripts."_s, encryption)},
        {"unsent saves", refusedLocally(Local::unsentSaves), false,
         Outcome::message(u"Your latest changes haven't reached Quirewell Cloud yet. Sharing waits until they do."_s)},
        {"too large", refusedLocally(Local::tooLarge), false,
         Outcome::message(u"This script is too large to share."_s)},
        {"not private yet", refusedLocally(Local::notPrivateYet), false,
         Outcome::message(u"This script isn\u2019t encrypted yet. Encrypt it from your library, then share it."_s)},
        {"unreadable", refusedLocally(Local::documentUnreadable), false,
         Outcome::message(u"This script couldn't be shared. Nothing changed."_s)},
        {"seal check", refusedLocally(Local::sealCheckFailed), true,
         Outcome::message(u"This script couldn't be shared. Nothing changed."_s)},
        {"key mismatch first",
         refusedByService(NativeCollaborationCode::identityKeyMismatch),
         false,
         {Outcome::Retry{}}},
        {"key mismatch again", refusedByService(NativeCollaborationCode::identityKeyMismatch), true,
         Outcome::message(u"This script couldn't be shared. Nothing changed."_s)},
        {"other service code", refusedByService(NativeCollaborationCode::notAMember), false,
         Outcome::message(u"This script couldn't be shared. Nothing changed."_s)},
        {"sent, no answer", unavailable(NativeFirstShareUnavailable::server, true), false,
         Outcome::message(u"The connection dropped before Quirewell answered. Try sharing again."_s)},
        {"collaboration off", unavailable(NativeFirstShareUnavailable::collaborationOff, false), false,
         Outcome::message(u"This script couldn't be shared. Nothing changed."_s)},
        {"offline", unavailable(NativeFirstShareUnavailable::offline, false), false,
         Outcome::message(u"Quirewell can't be reached right now. Nothing changed."_s)},
        {"signed out", unavailable(NativeFirstShareUnavailable::signedOut, false), false,
         Outcome::message(u"Quirewell can't be reached right now. Nothing changed."_s)},
        // Once the script took a new identity, nothing-changed texts would be untrue.
        {"renamed, then mismatch", refusedByService(NativeCollaborationCode::identityKeyMismatch, renamed), false,
         Outcome::message(u"This script couldn't be shared."_s)},
        {"renamed, then stale",
         {Result::Stale{7, renamed}},
         false,
         Outcome::message(u"This script changed on another device. Try sharing again."_s)},
        {"renamed, then reload",
         {Result::Stale{{}, renamed}},
         false,
         Outcome::message(u"This script changed on another device. Try sharing again."_s)},
        {"renamed, then offline", unavailable(NativeFirstShareUnavailable::offline, false, renamed), false,
         Outcome::message(u"This script couldn't be shared."_s)},
        {"renamed, then refused", refusedLocally(Local::invalidRequest, renamed), false,
         Outcome::message(u"This script couldn't be shared."_s)},
        {"renamed, then too large", refusedLocally(Local::tooLarge, renamed), false,
         Outcome::message(u"This script is too large to share."_s)},
    };
    // The row's name is added to each check, because a failure in the loop would otherwise not say
    // which row it came from.
    for (const Case& c : cases)
        EXPECT_EQ(NativeFirstShareOutcomes::outcome(c.result, c.retried), c.expected) << c.name;
}

// Covers the failures that come before the share itself, while fetching the identity. Offline and
// unavailable read the same to the writer.
TEST(NativeShareOutcome, IdentityFailuresAreWordedByKind)
{
    using F = NativeIdentityFailure;
    EXPECT_EQ(NativeFirstShareOutcomes::identityFailureOutcome(F::offline),
              Outcome::message(u"Quirewell can't be reached right now. Nothing changed."_s));
    EXPECT_EQ(NativeFirstShareOutcomes::identityFailureOutcome(F::unavailable),
              Outcome::message(u"Quirewell can't be reached right now. Nothing changed."_s));
    // The only kind here with an action, so the window can offer to turn on encryption along with
    // the text.
    EXPECT_EQ(NativeFirstShareOutcomes::identityFailureOutcome(F::encryptionOff),
              Outcome::message(u"Turn on encryption to share scripts."_s, encryption));
    EXPECT_EQ(NativeFirstShareOutcomes::identityFailureOutcome(F::other),
              Outcome::message(u"This script couldn't be shared. Nothing changed."_s));
}

// Holds the notices to their exact wording. More than looks depends on it: other tests compare the
// notice on the document with these strings.
TEST(NativeShareOutcome, TakeInAndFollowTextsReadAsThisComputerSays)
{
    EXPECT_EQ(NativeCloudSharing::keptUntilEditable(),
              u"Changes from before this script was shared are kept on this computer until you can edit it."_s);
    EXPECT_EQ(NativeCloudSharing::keptForNow(),
              u"Some changes from before this script was shared are kept on this computer for now."_s);
    EXPECT_EQ(NativeCloudSharing::bothVersions(),
              u"Some lines changed in two places, so both versions are kept for you to choose."_s);
    EXPECT_EQ(NativeCloudSharing::takenIn(), u"Changes from before this script was shared are in it now."_s);
    // A follow recognises its own waiting notice when it clears it, so the notice that is set and
    // the one that is cleared must stay the same text.
    EXPECT_EQ(NativeCloudSharing::waitingNotice,
              u"Your changes are saved on this device and go up when you're back online."_s);
    // Shown when a script has no revision at the service yet, before any share is asked for.
    EXPECT_EQ(NativeShareTexts::notSavedYet, u"Sharing is ready once this script is saved to Quirewell Cloud."_s);
    // Shown when the service shared the script but no session could be opened for it, so it speaks
    // of opening and not of sharing.
    EXPECT_EQ(NativeShareTexts::couldNotOpen, u"This script couldn't be opened here. Try opening it again."_s);
}

} // namespace
