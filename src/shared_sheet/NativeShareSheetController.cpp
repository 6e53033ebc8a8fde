/*
 * Drives a sheet for sharing a script: it mirrors the session's state, holds the typed addresses
 * and turns the user's choices into session calls. Each published state reaches take(), which
 * compares signatures and schedules only the refreshes whose input changed. User operations run
 * through busyRule(), which lets one run at a time and turns a failure into the shown error.
 * Choices that need consent first set a question, and confirm() carries it out. The coroutines
 * hold a shared pointer to the controller across their waits, and changed() tells the views to
 * read again.
 */
#include "shared_sheet/NativeShareSheetController.h"

#include "shared_keys/NativeKeyChangeModel.h"
#include "shared_keys/NativeSafetyCodeCache.h"
#include "platform/TextCase.h"
#include "platform/TextNormalization.h"
#include "shared/membership/NativeSharedMembership.h"
#include "shared/membership/NativeSharedNames.h"
#include "shared_sheet/NativeShareSheetSession.h"
#include "shared_sheet/NativeVerifyController.h"

#include <QChar>
#include <QSet>
#include <QTimer>

namespace {

// The most addresses sent in one invite call: 45 addresses go out as 20, 20 and 5.
constexpr qsizetype InviteBatch = 20;

using Result = std::expected<void, NativeAnyError>;

// Characters of category Zs and tabs trimmed from both ends.
QString blankTrimmed(const QString& text)
{
    // A line break is in neither group, so a draft holding only a line break does not count as
    // blank.
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Makes the key by which two typed addresses are compared. The result is used for comparison only;
// the chips keep the address as it was split from the text.
QString controllerFoldedCase(const QString& text)
{
    return TextNormalization::normalized(TextCase::lower(text), TextNormalization::Form::NFC);
}

} // namespace

QString NativeShareSheetController::Question::text() const
{
    if (const auto* remove = std::get_if<Remove>(&value))
        return QStringLiteral("Remove ") + NativeSharedNames::questionName(remove->row.name, remove->row.email)
            + QStringLiteral(" from this script? They lose access right away.");
    if (const auto* transfer = std::get_if<Transfer>(&value))
        return QStringLiteral("Make ") + NativeSharedNames::questionName(transfer->row.name, transfer->row.email)
            + QStringLiteral(" the owner? You'll become an owner too, and only they can remove owners.");
    if (std::holds_alternative<Leave>(value))
        return QStringLiteral("Some of your changes haven't gone up yet. If you leave now, they're lost.");
    // Whatever is not one of the three kinds above gets the trash wording, and confirm() ends in
    // the same way with trashForEveryone(). A new kind of question needs its own branch in both
    // places.
    return QStringLiteral("Move this script to the trash for everyone? You can restore it from the trash.");
}

NativeShareSheetController::NativeShareSheetController(std::shared_ptr<NativeShareSheetSession> session,
                                                       Actions actions, std::shared_ptr<NativeSafetyCodeCache> ownCache,
                                                       NativeSafetyCodeCache& cache)
    : m_session(std::move(session))
    , m_ownCache(std::move(ownCache))
    , m_cache(cache)
    , m_actions(std::move(actions))
    , m_members(m_session->state().members)
{}

NativeShareSheetController::~NativeShareSheetController()
{
    QObject::disconnect(m_watch);
}

std::shared_ptr<NativeShareSheetController>
NativeShareSheetController::make(std::shared_ptr<NativeShareSheetSession> session, Actions actions,
                                 NativeSafetyCodeCache* cache)
{
    std::shared_ptr<NativeSafetyCodeCache> own = cache ? nullptr : std::make_shared<NativeSafetyCodeCache>();
    // The reference stays valid when the owning pointer is moved into the controller, since only
    // the pointer moves. A cache passed in by the caller is not owned and must outlive the
    // controller.
    NativeSafetyCodeCache& codes = cache ? *cache : *own;
    std::shared_ptr<NativeShareSheetController> controller(
        new NativeShareSheetController(std::move(session), std::move(actions), std::move(own), codes));
    // The handler holds a weak pointer, so the subscription does not keep the controller alive,
    // and a turn that comes after its end does nothing.
    std::weak_ptr<NativeShareSheetController> weak = controller;
    // Each published state is taken at a later turn, so after the code that published it has returned.
    controller->m_watch = controller->m_session->whenStateChanges(controller.get(), [weak] {
        QTimer::singleShot(0, [weak] {
            // The state is read when the turn runs, not when it was published, so two quick
            // publications both take the newest one.
            if (auto self = weak.lock())
                self->take(self->m_session->state());
        });
    });
    // The first state is taken here and not in the constructor, because later() calls
    // shared_from_this(), which works only once a shared pointer owns the object.
    controller->take(controller->m_session->state());
    return controller;
}

// ---- published values the views write

void NativeShareSheetController::setChips(QStringList chips)
{
    // Writing an equal value emits nothing, so a view that writes back what it has just read
    // starts no new round of updates. The other setters do the same.
    if (chips == m_chips)
        return;
    m_chips = std::move(chips);
    Q_EMIT changed();
}

void NativeShareSheetController::setRole(NativeInviteRole role)
{
    if (role == m_role)
        return;
    m_role = role;
    Q_EMIT changed();
}

void NativeShareSheetController::setQuestion(std::optional<Question> question)
{
    if (question == m_question)
        return;
    m_question = std::move(question);
    Q_EMIT changed();
}

void NativeShareSheetController::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    Q_EMIT changed();
}

// ---- derived values

NativeShareSheetModel NativeShareSheetController::model(bool dark) const
{
    return NativeShareSheetModel::model(m_members, {m_session->userId(), m_session->state().role}, m_keys, dark,
                                        m_inviters, m_recordedMembers);
}

// Falls back to editor while the model does not offer the picked role. m_role itself is left
// alone, so the pick applies again once it is offered.
NativeInviteRole NativeShareSheetController::inviteRole() const
{
    return model(false).inviteRoles.contains(m_role) ? m_role : NativeInviteRole::editor;
}

QStringList NativeShareSheetController::invalid() const
{
    QStringList out;
    for (const QString& chip : m_chips)
        if (NativeSharedMembership::normalizedEmail(chip).isEmpty())
            out.append(chip);
    return out;
}

bool NativeShareSheetController::canInvite() const
{
    // Text in the draft is enough, even if it is no valid address: inviteBatches() turns it into
    // chips first and checks them then.
    return !m_busy && invalid().isEmpty() && (!m_chips.isEmpty() || !blankTrimmed(m_draft).isEmpty());
}

std::optional<QString> NativeShareSheetController::fieldMessage() const
{
    // The error of the last operation hides the address hint until it is cleared.
    if (m_error)
        return m_error;
    if (!invalid().isEmpty())
        return QStringLiteral("Check the email address.");
    return std::nullopt;
}

bool NativeShareSheetController::answersRequests() const
{
    const NativeSharedRole role = m_session->state().role;
    return role == NativeSharedRole::root || role == NativeSharedRole::owner;
}

bool NativeShareSheetController::trashes() const
{
    return m_session->state().role == NativeSharedRole::root;
}

// ---- the session binding

QString NativeShareSheetController::requestSignature(const NativeSharedSessionState& state)
{
    // Only who is listed and the user's own role count here, so a new key or a changed name does
    // not fetch the requests again.
    QStringList lines;
    for (const NativeSharedMember& member : state.members)
        lines.append(member.joined() ? member.joined()->userId : member.invited()->email);
    return lines.join(u'\n') + rawValue(state.role);
}

// Covers each joined member's key and each key change. User u1 with key k7 and a dismissed change
// gives "u1:k7" and "u1:k7:true", so dismissing a change also alters the signature. An invited
// member adds an empty line.
QString NativeShareSheetController::keySignature(const NativeSharedSessionState& state)
{
    QStringList lines;
    for (const NativeSharedMember& member : state.members) {
        if (const NativeJoinedMember* joined = member.joined())
            lines.append(joined->userId + u':' + (joined->identityKey ? joined->identityKey->keyId : QString()));
        else
            lines.append(QString());
    }
    for (const NativeKeyChange& change : state.keyChanges)
        lines.append(change.userId + u':' + change.keyId + u':'
                     + (change.dismissed ? QStringLiteral("true") : QStringLiteral("false")));
    return lines.join(u'\n');
}

// Addresses are part of this signature because refreshRecord() looks up who invited a member by
// address.
QString NativeShareSheetController::recordSignature(const NativeSharedSessionState& state)
{
    QStringList lines;
    for (const NativeSharedMember& member : state.members)
        lines.append(member.joined() ? member.joined()->userId + u'\t' + member.joined()->email
                                     : member.invited()->email);
    return lines.join(u'\n');
}

void NativeShareSheetController::later(QCoro::Task<void> (NativeShareSheetController::*refresh)())
{
    // The shared pointer keeps the controller alive until the turn comes. The task returned there
    // is dropped, which is fine for a QCoro task: it starts at once and runs on without being
    // awaited.
    auto self = shared_from_this();
    QTimer::singleShot(0, this, [self, refresh] { (self.get()->*refresh)(); });
}

void NativeShareSheetController::take(const NativeSharedSessionState& state)
{
    // The members are stored before any refresh is scheduled, since refreshKeys() and
    // refreshRecord() read m_members and not the state.
    if (state.members != m_members) {
        m_members = state.members;
        Q_EMIT changed();
    }
    if (const QString signature = requestSignature(state); m_requestSignature != signature) {
        // Stored before the refresh runs, so further states with the same signature schedule
        // nothing more. That also means a failed fetch is not repeated from here until the
        // signature changes.
        m_requestSignature = signature;
        later(&NativeShareSheetController::refreshRequests);
    }
    if (const QString signature = keySignature(state); m_keySignature != signature) {
        m_keySignature = signature;
        later(&NativeShareSheetController::refreshKeys);
    }
    if (const QString signature = recordSignature(state); m_recordSignature != signature) {
        m_recordSignature = signature;
        later(&NativeShareSheetController::refreshRecord);
    }
}

QCoro::Task<void> NativeShareSheetController::refreshRequests()
{
    if (!answersRequests())
        co_return;
    auto self = shared_from_this();
    // Numbers this run so that only the newest one may store its answer. If run 1 is still waiting
    // when run 2 starts, the counter stands at 2 and the answer of run 1 is dropped, even if it
    // arrives last.
    const quint64 run = ++m_requestRuns;
    auto fetching = m_session->accessRequests();
    const auto requests = co_await fetching;
    // A failed fetch keeps the list already shown and sets no error.
    if (run != m_requestRuns || !requests)
        co_return;
    if (*requests != m_requests) {
        m_requests = *requests;
        Q_EMIT changed();
    }
}

QCoro::Task<void> NativeShareSheetController::refreshKeys()
{
    auto self = shared_from_this();
    const quint64 run = ++m_keyRuns;
    auto reading = m_session->keyStates(m_members);
    const NativeMemberKeyStates keys = co_await reading;
    // As with the requests, an overtaken run must not overwrite newer key states.
    if (run != m_keyRuns)
        co_return;
    if (keys != m_keys) {
        m_keys = keys;
        Q_EMIT changed();
    }
}

QCoro::Task<void> NativeShareSheetController::refreshRecord()
{
    auto self = shared_from_this();
    const quint64 run = ++m_recordRuns;
    auto reading = m_session->membership();
    const std::optional<NativeSharedMembership> record = co_await reading;
    if (run != m_recordRuns)
        co_return;
    // Without a record the set becomes none, which is not the same as an empty set: that stands
    // for a record naming none of the joined members.
    if (!record) {
        m_recordedMembers.reset();
        m_inviters.clear();
        Q_EMIT changed();
        co_return;
    }
    QSet<QString> recorded;
    QHash<QString, QString> inviters;
    // m_members is read after the wait, so the result fits the members listed now and not those
    // listed when the read began.
    for (const NativeSharedMember& member : std::as_const(m_members)) {
        const QString email = member.joined() ? member.joined()->email : member.invited()->email;
        if (const NativeJoinedMember* joined = member.joined(); joined && record->namesMember(joined->userId))
            recorded.insert(joined->userId);
        // Stored under the normalized address, so a lookup has to normalize its address too.
        if (const auto by = record->inviteRecordedBy(email))
            inviters.insert(NativeSharedMembership::normalizedEmail(email), *by);
    }
    m_inviters = inviters;
    m_recordedMembers = recorded;
    Q_EMIT changed();
}

// ---- operations

void NativeShareSheetController::take(const QString& typed, bool all)
{
    // The split gives the finished addresses and the text left over, which stays behind as the
    // draft.
    const NativeShareSheetModel::Split split = NativeShareSheetModel::splitEmails(typed, all);
    bool changedAny = false;
    QSet<QString> held;
    for (const QString& chip : std::as_const(m_chips))
        held.insert(controllerFoldedCase(chip));
    for (const QString& address : split.emails) {
        const QString folded = controllerFoldedCase(address);
        if (held.contains(folded))
            continue;
        // New addresses join the set as well, so one that appears twice in the same text is added
        // once.
        held.insert(folded);
        m_chips.append(address);
        changedAny = true;
    }
    if (m_draft != split.rest) {
        m_draft = split.rest;
        changedAny = true;
    }
    // One signal covers chips and draft together, so no view sees an address in both or in
    // neither.
    if (changedAny)
        Q_EMIT changed();
}

void NativeShareSheetController::removeLastChip()
{
    // The draft is not trimmed here, so even a single space in it keeps the last chip in place.
    if (!m_draft.isEmpty() || m_chips.isEmpty())
        return;
    m_chips.removeLast();
    Q_EMIT changed();
}

QCoro::Task<void> NativeShareSheetController::submit()
{
    auto self = shared_from_this();
    // With text in the draft a submit only turns it into chips and sends nothing. It takes another
    // submit, with the draft blank, to send the invites.
    if (!blankTrimmed(m_draft).isEmpty()) {
        take(m_draft, true);
        co_return;
    }
    if (!m_chips.isEmpty() && invalid().isEmpty()) {
        auto inviting = invite();
        co_await inviting;
    }
}

// Frames one operation: marks the sheet busy, clears the old error, awaits the work and shows its
// failure. The work is taken by value so that its closure lives in this frame throughout the wait;
// a coroutine lambda such as the one in answer() reads its captures from there.
QCoro::Task<void> NativeShareSheetController::busyRule(Work work)
{
    // A call made while another is running is dropped, not queued. The flag is set before the
    // first wait, so a second call cannot slip in between.
    if (m_busy)
        co_return;
    auto self = shared_from_this();
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
    auto working = work();
    const Result result = co_await working;
    if (!result)
        m_error = NativeShareSheetModel::message(result.error());
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> NativeShareSheetController::invite()
{
    auto self = shared_from_this();
    auto running = busyRule([self]() { return self->inviteBatches(); });
    co_await running;
}

QCoro::Task<Result> NativeShareSheetController::inviteBatches()
{
    auto self = shared_from_this();
    // Whatever is still in the draft is made into chips first, so it goes out with the rest.
    take(m_draft, true);
    QStringList addresses;
    for (const QString& chip : std::as_const(m_chips)) {
        const QString address = NativeSharedMembership::normalizedEmail(chip);
        // One invalid chip stops the whole invite before anything is sent. The result is still a
        // success, as fieldMessage() already names the problem through invalid().
        if (address.isEmpty())
            co_return Result();
        // Chips that differ as text can normalize to the same address, which is then sent once.
        if (!addresses.contains(address))
            addresses.append(address);
    }
    if (addresses.isEmpty())
        co_return Result();

    QSet<QString> invited;
    // Removes the chips whose address has gone out. If the second of three batches fails, the
    // first 20 addresses leave the field and the others stay for another try.
    const auto dropInvited = [&] {
        const qsizetype before = m_chips.size();
        m_chips.removeIf(
            [&](const QString& chip) { return invited.contains(NativeSharedMembership::normalizedEmail(chip)); });
        if (m_chips.size() != before)
            Q_EMIT changed();
    };
    for (qsizetype start = 0; start < addresses.size(); start += InviteBatch) {
        const QStringList batch = addresses.mid(start, InviteBatch);
        auto sending = m_session->invite(batch, inviteRole());
        const Result sent = co_await sending;
        if (!sent) {
            dropInvited();
            co_return sent;
        }
        for (const QString& address : batch)
            invited.insert(address);
    }
    dropInvited();
    co_return Result();
}

// Starts what was picked for a member row. Role changes, cancelled invites and leaving go straight
// to busyRule(). Transfer and remove only put up a question, and verify opens its page; these
// return early and never set the busy flag.
QCoro::Task<void> NativeShareSheetController::perform(NativeMemberAction action, NativeShareSheetRow row)
{
    auto self = shared_from_this();
    auto session = m_session;
    Work work;
    switch (action) {
    case NativeMemberAction::makeOwner:
    case NativeMemberAction::makeEditor: {
        const NativeInviteRole role =
            action == NativeMemberAction::makeOwner ? NativeInviteRole::owner : NativeInviteRole::editor;
        work = [session, key = row.key, role]() { return session->changeRole(key, role); };
        break;
    }
    case NativeMemberAction::cancelInvite:
        work = [session, email = row.email]() { return session->cancelInvite(email); };
        break;
    case NativeMemberAction::leave:
        // Not discarding, so this may end with a question about unsent changes instead of leaving.
        work = [self]() { return self->leave(false); };
        break;
    case NativeMemberAction::transfer:
    case NativeMemberAction::remove:
        m_error.reset();
        // The question carries a copy of the row, so confirm() acts on the member that was asked
        // about even if the list has changed since.
        m_question = action == NativeMemberAction::transfer ? Question{Question::Transfer{row}}
                                                            : Question{Question::Remove{row}};
        Q_EMIT changed();
        co_return;
    case NativeMemberAction::verify: {
        const std::optional<NativeVerifyTarget> target = NativeKeyChangeModel::verifyTarget(m_members, row.key);
        // A row without a verify target leaves the sheet as it is.
        if (!target)
            co_return;
        m_question.reset();
        m_verifyController = std::make_shared<NativeVerifyController>(*target, m_session, m_cache);
        m_page = Page{*target};
        Q_EMIT changed();
        co_return;
    }
    }
    // An open question belongs to an earlier choice and is withdrawn before the new work starts.
    if (m_question) {
        m_question.reset();
        Q_EMIT changed();
    }
    auto running = busyRule(std::move(work));
    co_await running;
}

QCoro::Task<Result> NativeShareSheetController::leave(bool discarding)
{
    auto self = shared_from_this();
    if (!discarding) {
        // Held changes are sent before the checks below, so that the user is asked only about what
        // is still unsent.
        if (m_actions.sendHeld) {
            auto sending = m_actions.sendHeld();
            co_await sending;
        }
        // Both std::function members may be empty, and an absent one counts as holding nothing.
        const bool windowHolds = m_actions.holdsUnsent && m_actions.holdsUnsent();
        auto asking = m_session->unsentBeforeLeaving();
        const bool sessionHolds = co_await asking;
        if (windowHolds || sessionHolds) {
            m_question = Question{Question::Leave{}};
            Q_EMIT changed();
            // Stopping to ask is no failure, so busyRule() shows no error. If the user agrees,
            // confirm() calls leave(true), which skips the sending and both checks.
            co_return Result();
        }
    }
    auto leaving = m_session->leave(discarding);
    const Result left = co_await leaving;
    if (!left)
        co_return left;
    // Called only once the session has really left; after a failure the sheet stays and shows the
    // error.
    if (m_actions.onLeft)
        m_actions.onLeft();
    co_return Result();
}

QCoro::Task<void> NativeShareSheetController::confirm()
{
    if (!m_question)
        co_return;
    auto self = shared_from_this();
    // Copied out before it is cleared, because the pointers taken below point into the question.
    // With m_question already empty, a second confirm() does nothing.
    const Question question = *m_question;
    m_question.reset();
    Q_EMIT changed();
    auto session = m_session;
    Work work;
    if (const auto* remove = std::get_if<Question::Remove>(&question.value))
        work = [session, key = remove->row.key]() { return session->remove(key); };
    else if (const auto* transfer = std::get_if<Question::Transfer>(&question.value))
        work = [session, key = transfer->row.key]() { return session->transferRoot(key); };
    else if (std::holds_alternative<Question::Leave>(question.value))
        work = [self]() { return self->leave(true); };
    else
        work = [session]() { return session->trashForEveryone(); };
    auto running = busyRule(std::move(work));
    co_await running;
}

QCoro::Task<void> NativeShareSheetController::answer(NativeAccessRequest request, bool approve)
{
    auto self = shared_from_this();
    auto running = busyRule([self, request, approve]() -> QCoro::Task<Result> {
        auto answering = self->m_session->answer(request, approve);
        const Result answered = co_await answering;
        if (answered) {
            // A refresh that started before the answer went through must not bring the request back.
            ++self->m_requestRuns;
            // No signal is needed here: busyRule() emits changed() right after the work ends. When
            // the answer fails, the request stays in the list.
            self->m_requests.removeIf([&](const NativeAccessRequest& one) { return one.id == request.id; });
        }
        co_return answered;
    });
    co_await running;
}

void NativeShareSheetController::closeVerify()
{
    m_page = Page{};
    m_verifyController.reset();
    Q_EMIT changed();
    // Asked for directly, because take() reads the keys again only when the key signature differs,
    // and closing the page does not change it.
    later(&NativeShareSheetController::refreshKeys);
}
