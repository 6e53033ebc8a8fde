#pragma once

#include "platform/JSONValue.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

class NativeSharedBoardSync;

// The beat-board state a shared window keeps: ids the engine replaced (old card key to new key), the
// cards carrying the restored mark, and the board notice shown at most once. Main thread.
class NativeSharedBoardWindow final : public QObject {
    Q_OBJECT

public:
    static constexpr auto cannotEditNotice = "Cards can be changed once you can edit this script.";

    using QObject::QObject;

    QMap<QString, QString> renamedCards;
    QPointer<NativeSharedBoardSync> board;

    const QSet<QString>& restoredCards() const { return m_restoredCards; }
    void setRestoredCards(QSet<QString> keys);
    const std::optional<QString>& boardNotice() const { return m_boardNotice; }
    bool boardSaid() const { return m_boardSaid; }
    // Shows the notice the first time only.
    void sayCannotEdit();
    // A card edit refused for its size: said each time, since each time the writer's edit was taken back.
    void sayTooLarge();
    // The writer dismissed the notice (none), or another text is shown; the notice is never said again.
    void setBoardNotice(std::optional<QString> notice);

Q_SIGNALS:
    void restoredCardsChanged();
    void boardNoticeChanged();

private:
    QSet<QString> m_restoredCards;
    bool m_boardSaid = false;
    std::optional<QString> m_boardNotice;
};
