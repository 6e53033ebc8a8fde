/*
 * Turns the result of a first share into what happens next: done, another attempt, a reload or a
 * message. baseOutcome chooses by the kind of result, and outcome then corrects that choice for a
 * script that already carries a new id. No state is kept here; the caller says through retried
 * whether an attempt has already been repeated, and that is what stops a second retry.
 */
#include "cloud/sharing/NativeShareOutcome.h"

namespace {

using Outcome = NativeShareOutcome;
using Result = NativeFirstShareResult;
namespace Texts = NativeShareTexts;

Outcome baseOutcome(const Result& result, bool retried)
{
    if (const auto* shared = std::get_if<Result::Shared>(&result.value))
        return {Outcome::Shared{shared->row.id}};
    if (const auto* stale = std::get_if<Result::Stale>(&result.value)) {
        // Without a revision there is nothing to retry against, so this reloads whatever retried
        // says. With revision 12, the first attempt gives Retry{12} and the repeated one gives the
        // changedElsewhere message.
        if (!stale->revision)
            return {Outcome::Reload{}};
        if (!retried)
            return {Outcome::Retry{stale->revision}};
        return Outcome::message(Texts::changedElsewhere);
    }
    if (const auto* refused = std::get_if<Result::Refused>(&result.value)) {
        if (const auto* local = std::get_if<NativeFirstShareLocalCode>(&refused->refusal.reason)) {
            switch (*local) {
            case NativeFirstShareLocalCode::encryptionOff:
                return Outcome::message(Texts::turnOnEncryption, NativeShareProgress::Action::encryption);
            case NativeFirstShareLocalCode::unsentSaves:
                return Outcome::message(Texts::unsentSaves);
            case NativeFirstShareLocalCode::tooLarge:
                return Outcome::message(Texts::tooLarge);
            case NativeFirstShareLocalCode::notPrivateYet:
                return Outcome::message(Texts::notPrivateYet);
            case NativeFirstShareLocalCode::documentUnreadable:
            case NativeFirstShareLocalCode::invalidRequest:
            case NativeFirstShareLocalCode::sealCheckFailed:
                return Outcome::message(Texts::couldNotShare);
            }
        }
        // The switch above returns for each local code, so the reason holds a service code here
        // and std::get finds it.
        const auto code = std::get<NativeCollaborationCode>(refused->refusal.reason);
        // This retry carries no revision, which is how outcome tells it from the retry of a stale
        // result.
        if (code == NativeCollaborationCode::identityKeyMismatch && !retried)
            return {Outcome::Retry{}};
        return Outcome::message(Texts::couldNotShare);
    }
    const auto& unavailable = std::get<Result::Unavailable>(result.value);
    // Checked before the reason: once the request was sent, the service may have acted on it, so a
    // text that says nothing changed can't be used.
    if (unavailable.sent)
        return Outcome::message(Texts::connectionDropped);
    if (unavailable.reason == NativeFirstShareUnavailable::collaborationOff)
        return Outcome::message(Texts::couldNotShare);
    return Outcome::message(Texts::unreachable);
}

} // namespace

std::optional<QString> NativeFirstShareResult::documentId() const
{
    return std::visit(
        [](const auto& value) -> std::optional<QString> {
            // Shared has no documentId member, so this must stay if constexpr; with a plain if the
            // other branch would not compile for it.
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Shared>)
                return std::nullopt;
            else
                return value.documentId;
        },
        value);
}

NativeShareOutcome NativeFirstShareOutcomes::outcome(const NativeFirstShareResult& result, bool retried)
{
    Outcome outcome = baseOutcome(result, retried);
    // Once the script took a new identity, "Nothing changed." would no longer be true.
    if (!result.documentId())
        return outcome;
    // A script with a new id is not retried from here: Retry{12} becomes changedElsewhere, and
    // Retry without a revision becomes couldNotShareRenamed.
    if (const auto* retry = std::get_if<Outcome::Retry>(&outcome.value))
        return Outcome::message(retry->revision ? Texts::changedElsewhere : Texts::couldNotShareRenamed);
    if (std::holds_alternative<Outcome::Reload>(outcome.value))
        return Outcome::message(Texts::changedElsewhere);
    if (const auto* message = outcome.asMessage()) {
        // These are the two texts from baseOutcome that claim nothing changed. Another text with
        // that claim has to be added to this test.
        if (message->text == Texts::couldNotShare || message->text == Texts::unreachable)
            return Outcome::message(Texts::couldNotShareRenamed, message->action);
    }
    return outcome;
}

NativeShareOutcome NativeFirstShareOutcomes::identityFailureOutcome(NativeIdentityFailure failure)
{
    switch (failure) {
    case NativeIdentityFailure::offline:
    case NativeIdentityFailure::unavailable:
        return Outcome::message(Texts::unreachable);
    case NativeIdentityFailure::encryptionOff:
        return Outcome::message(Texts::turnOnEncryption, NativeShareProgress::Action::encryption);
    case NativeIdentityFailure::other:
        break;
    }
    return Outcome::message(Texts::couldNotShare);
}
