#pragma once

#include "shared_keys/NativeKeyChange.h"
#include "shared_keys/NativeKeyNoticeItem.h"
#include "service/NativeSharedMember.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QWidget>

#include <memory>

class KeyChangeNoticeView;
class NativeKeyNoticeSession;

// The notice at the top of a shared script's workspace, under the status banner, that a collaborator's
// encryption was reset: one row per undismissed key change of a joined member. It follows the session the
// window holds now (setSession) and redraws whenever that session publishes. Main thread.
class NativeSharedKeyChangeNotice : public QWidget {
    Q_OBJECT

public:
    explicit NativeSharedKeyChangeNotice(QWidget* parent = nullptr);

    // None: no rows.
    void setSession(std::shared_ptr<NativeKeyNoticeSession> session);
    KeyChangeNoticeView* view() const { return m_view; }

    // One row per undismissed change of a joined member, named as questions name them, in the changes' order.
    static QList<NativeKeyNoticeItem> rows(const QList<NativeSharedMember>& members,
                                           const QList<NativeKeyChange>& keyChanges);
    // Marks the change dismissed in the session's directory (a failure changes nothing), then has the
    // session read its key changes again; nothing once the session signed out for good.
    static QCoro::Task<void> dismiss(std::weak_ptr<NativeKeyNoticeSession> session, NativeKeyNoticeItem item);

private:
    void redraw();

    KeyChangeNoticeView* m_view = nullptr;
    std::weak_ptr<NativeKeyNoticeSession> m_session;
    QMetaObject::Connection m_following;
};
