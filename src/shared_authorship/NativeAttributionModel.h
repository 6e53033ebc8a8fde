#pragma once

#include "model/ScreenplayElement.h"
#include "service/NativeSharedMember.h"
#include "shared_adapters/presence/NativePresenceSession.h"
#include "shared/authorship/NativeAuthorShare.h"
#include "shared/authorship/NativeSceneChange.h"
#include "shared_authorship/NativeAuthorView.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class NativeAttributionSource;
class NativeSharedSession;

// Everything the authorship views of one shared script window show: whether author colours are on,
// whether the Changes panel is open, who wrote the selected line, each author's share of its scene and
// the scenes others changed since the writer last opened the script. The engine works the answers out;
// the model keeps them raw and names them with the session's member list, again whenever that list
// changes, without asking the engine. Main thread.
class NativeAttributionModel : public QObject {
    Q_OBJECT

public:
    // How long to wait before asking again while the engine cannot tell the changes yet.
    static constexpr int retryMilliseconds = 400;

    // For the window's session: its engine answers, its member list names.
    explicit NativeAttributionModel(const std::shared_ptr<NativeSharedSession>& session, QObject* parent = nullptr);
    // Any session and source (tests give their own).
    NativeAttributionModel(NativePresenceSession& session, std::shared_ptr<NativeAttributionSource> source,
                           QObject* parent = nullptr);
    ~NativeAttributionModel() override;

    // The session the model was made for, compared by identity.
    const void* session() const { return m_presence ? m_sessionKey : nullptr; }

    bool authorColors() const { return m_authorColors; }
    void setAuthorColors(bool on);
    bool panelOpen() const { return m_panelOpen; }
    void setPanelOpen(bool open);
    const QList<NativeAuthorView>& line() const { return m_line; }
    const QList<NativeAuthorShareView>& scene() const { return m_scene; }
    const std::optional<QList<NativeChangedScene>>& changes() const { return m_changes; }
    bool changesRead() const { return m_changesRead; }
    qint64 membersVersion() const { return m_membersVersion; }
    // What the author colours read with: the engine, the member list and the writer's user id.
    const std::shared_ptr<NativeAttributionSource>& source() const { return m_source; }
    const QList<NativeSharedMember>& members() const { return m_members; }
    const QString& userId() const { return m_userId; }

    // Asks the engine again for the selection (nothing while the panel is closed); the answers come
    // later. A newer refresh replaces one still under way.
    void refresh(std::optional<qint64> selectedElementId, QList<ScreenplayElement> elements, bool dark);

    // The session's member list as published; a list equal to the last one changes nothing.
    void membersPublished(const QList<NativeSharedMember>& members);

Q_SIGNALS:
    void authorColorsChanged(bool on);
    void panelOpenChanged(bool open);
    void lineChanged();
    void sceneChanged();
    void changesChanged();
    void changesReadChanged(bool read);
    void membersVersionChanged(qint64 version);

private:
    struct Read {
        QList<std::optional<QString>> line;
        QList<NativeAuthorShare> shares;
        std::optional<QList<NativeSceneChange>> changes;
        QHash<qint64, ScreenplayElement> headings;
        bool dark = false;
    };

    QCoro::Task<void> run(quint64 generation, std::optional<qint64> selected, QList<qint64> sceneIds,
                          QHash<qint64, ScreenplayElement> headings, bool askChanges, QList<ScreenplayElement> elements,
                          bool dark);
    // Turns the kept answers into what the views show.
    void name();

    const void* m_sessionKey = nullptr;
    QPointer<NativePresenceSession> m_presence;
    std::shared_ptr<NativeAttributionSource> m_source;
    bool m_authorColors = false;
    bool m_panelOpen = false;
    QList<NativeAuthorView> m_line;
    QList<NativeAuthorShareView> m_scene;
    std::optional<QList<NativeChangedScene>> m_changes;
    bool m_changesRead = false;
    qint64 m_membersVersion = 0;
    quint64 m_generation = 0; // raised by each refresh: older runs drop their answers
    Read m_read;
    QList<NativeSharedMember> m_members;
    QString m_userId;
};
