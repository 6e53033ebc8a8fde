/*
 * Joins a session's members and key changes into notice rows and carries a press on Dismiss back
 * to that session. Control runs in a loop: a publish calls redraw, which hands fresh rows to the
 * view, and a dismissal ends by asking the session to read its changes again, whose new state
 * calls redraw once more. No code here removes a row directly. The session is held only weakly, so
 * each use locks it first and copes with its being gone.
 */
#include "shared_adapters/keys/NativeSharedKeyChangeNotice.h"

#include "shared_adapters/keys/KeyChangeNoticeView.h"
#include "shared_adapters/keys/NativeKeyNoticeSession.h"

#include "shared_keys/NativeKeyChangeModel.h"
#include "shared_keys/NativeKeyDirectory.h"
#include "shared/membership/NativeSharedNames.h"

#include <QVBoxLayout>

NativeSharedKeyChangeNotice::NativeSharedKeyChangeNotice(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_view = new KeyChangeNoticeView(this);
    layout->addWidget(m_view);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setVisible(false);
}

// The old connection is broken first; otherwise an earlier session's publishes would keep calling
// redraw. The dismiss callback captures its own weak pointer, so a dismissal already started stays
// with the session it began on even if the window moves to another.
void NativeSharedKeyChangeNotice::setSession(std::shared_ptr<NativeKeyNoticeSession> session)
{
    disconnect(m_following);
    m_session = session;
    if (session)
        m_following = session->whenStateChanges(this, [this] { redraw(); });
    m_view->setDismiss([weak = m_session](NativeKeyNoticeItem item) { return dismiss(weak, std::move(item)); });
    redraw();
}

void NativeSharedKeyChangeNotice::redraw()
{
    const std::shared_ptr<NativeKeyNoticeSession> session = m_session.lock();
    const QList<NativeKeyNoticeItem> items =
        session ? rows(session->members(), session->keyChanges()) : QList<NativeKeyNoticeItem>();
    m_view->setItems(items);
    setVisible(!items.isEmpty());
}

QList<NativeKeyNoticeItem> NativeSharedKeyChangeNotice::rows(const QList<NativeSharedMember>& members,
                                                             const QList<NativeKeyChange>& keyChanges)
{
    const QSet<QString> joined = NativeKeyChangeModel::joinedMembers(members);
    QList<NativeKeyNoticeItem> items;
    for (const NativeKeyChange& change : keyChanges) {
        if (change.dismissed || !joined.contains(change.userId))
            continue;
        // The set only says that someone joined; the name has to come from the member itself.
        // Stopping at the first match gives one row per change even when a user is listed twice,
        // while two changes of one user give two rows.
        for (const NativeSharedMember& member : members) {
            const NativeJoinedMember* person = member.joined();
            if (person && person->userId == change.userId) {
                items.append(
                    {change.userId, change.keyId, NativeSharedNames::questionName(person->name, person->email)});
                break;
            }
        }
    }
    return items;
}

QCoro::Task<void> NativeSharedKeyChangeNotice::dismiss(std::weak_ptr<NativeKeyNoticeSession> weak,
                                                       NativeKeyNoticeItem item)
{
    std::shared_ptr<NativeKeyDirectory> directory;
    // The strong pointer ends with this block, so the wait below does not keep a closed session
    // alive. The directory is held by its own shared pointer because the call on it spans that
    // wait.
    if (const std::shared_ptr<NativeKeyNoticeSession> session = weak.lock()) {
        if (session->signedOutForGood())
            co_return;
        directory = session->directory();
    } else {
        co_return;
    }
    if (directory) {
        // A failure leaves the change undismissed: the row stays.
        auto dismissing = directory->dismissChange(item.userId, item.keyId);
        (void)co_await dismissing;
    }
    // Locked anew, since the session may have gone during the wait.
    if (const std::shared_ptr<NativeKeyNoticeSession> session = weak.lock()) {
        auto reading = session->readKeyChanges();
        co_await reading;
    }
}
