/*
 * Shows a notice for the key changes of the current session and hides itself when there are none.
 * setSession follows one session at a time; its stateChanged signal leads to redraw, which
 * computes the items with rows and hands them to the view. Dismissing an item goes the other way:
 * to the key directory, then to a fresh read whose new state brings the notice up to date.
 */
#include "shared/adapters/keys/NativeSharedKeyChangeNotice.h"

#include "shared/adapters/keys/KeyChangeNoticeView.h"
#include "shared/adapters/keys/NativeKeyNoticeSession.h"

#include "crypto/shared/keys/NativeKeyChangeModel.h"
#include "crypto/shared/keys/NativeKeyDirectory.h"
#include "shared/members/NativeSharedNames.h"

#include <QVBoxLayout>

NativeSharedKeyChangeNotice::NativeSharedKeyChangeNotice(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_view = new KeyChangeNoticeView(this);
    layout->addWidget(m_view);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setVisible(false);
}

void NativeSharedKeyChangeNotice::setSession(NativeKeyNoticeSession* session)
{
    if (session == m_session)
        return;
    // Drops the old session's signal, which would otherwise go on triggering redraws. Before the
    // first session this does nothing.
    disconnect(m_following);
    m_session = session;
    if (session)
        m_following = connect(session, &NativeKeyNoticeSession::stateChanged, this, &NativeSharedKeyChangeNotice::redraw);
    // The callback holds this session by guarded pointer and not the widget, so a dismissal under
    // way stays with the session its item came from, even after a switch.
    m_view->setDismiss([session = QPointer(session)](NativeKeyNoticeItem item) { return dismiss(session, std::move(item)); });
    redraw();
}

void NativeSharedKeyChangeNotice::redraw()
{
    const QList<NativeKeyNoticeItem> items =
        m_session ? rows(m_session->members(), m_session->keyChanges()) : QList<NativeKeyNoticeItem>();
    m_view->setItems(items);
    setVisible(!items.isEmpty());
}

QList<NativeKeyNoticeItem> NativeSharedKeyChangeNotice::rows(const QList<NativeSharedMember>& members,
                                                            const QList<NativeKeyChange>& keyChanges)
{
    const QSet<QString> joined = NativeKeyChangeModel::joinedMembers(members);
    QList<NativeKeyNoticeItem> items;
    // Gives one item per change, not per person: two undismissed changes for one user make two
    // items. Changes of users who have not joined are skipped.
    for (const NativeKeyChange& change : keyChanges) {
        if (change.dismissed || !joined.contains(change.userId))
            continue;
        for (const NativeSharedMember& member : members) {
            const NativeJoinedMember* person = member.joined();
            if (person && person->userId == change.userId) {
                items.append({change.userId, change.keyId, NativeSharedNames::questionName(person->name, person->email)});
                break;
            }
        }
    }
    return items;
}

// Arguments are taken by value because the coroutine's frame must keep them after the caller has
// returned.
QCoro::Task<void> NativeSharedKeyChangeNotice::dismiss(QPointer<NativeKeyNoticeSession> session, NativeKeyNoticeItem item)
{
    if (!session || session->signedOutForGood())
        co_return;
    // The shared pointer keeps the directory alive during the wait. The outcome is ignored: the
    // item is not removed here, and the read below decides what is shown.
    if (const std::shared_ptr<NativeKeyDirectory> directory = session->directory()) {
        auto dismissing = directory->dismissChange(item.userId, item.keyId);
        (void)co_await dismissing;
    }
    // The session may have been destroyed during the wait, so it is checked again.
    if (!session)
        co_return;
    auto reading = session->readKeyChanges();
    co_await reading;
}
