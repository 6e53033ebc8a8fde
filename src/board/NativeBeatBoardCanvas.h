#pragma once

#include "board/BeatBoardCardPlacement.h"
#include "board/NativeBeatCard.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class NativeBeatBoardController;
#include "board/NativeBoardPresenceModel.h"
#include "board/NativeBoardRestoredMarks.h"
class NativeSharedClock;
class QLineEdit;
class QMenu;
class QPlainTextEdit;

// The board's canvas: grid, cards, collaborators' marks and restored marks, painted with QPainter at the
// board scale; the edit fields of the card being edited over it. It turns pointer and key input into the
// controller's actions and holds no rules of its own. Lives inside the board's scroll area.
class NativeBeatBoardCanvas final : public QWidget {
    Q_OBJECT

public:
    NativeBeatBoardCanvas(NativeBeatBoardController& controller, std::shared_ptr<NativeSharedClock> clock,
                          QWidget* parent = nullptr);
    ~NativeBeatBoardCanvas() override;

    NativeBeatBoardController& controller() const { return m_controller; }
    // The visible part of the canvas, in canvas points.
    QRectF visibleArea() const;
    // The canvas menu and a card's menu, as the context menu shows them.
    std::unique_ptr<QMenu> canvasMenu();
    std::unique_ptr<QMenu> cardMenu(const QString& key);
    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* noteField() const { return m_note; }
    NativeBoardPresenceModel* presenceModel() const { return m_presence; }
    // The marks of restored cards now on the board, as drawn (none unless the script is shared).
    QList<NativeBoardRestoredMarks::Mark> restoredMarks() const;
    // The card drawn topmost at a canvas point.
    std::optional<QString> cardAt(QPointF canvasPoint) const;
    // The canvas size the controller's cards and the viewport call for.
    void updateSize();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    void placeEditFields();
    void ensurePresence();
    QColor accent() const;
    void runSingleClick();
    // Scrolls the board so the card, as drawn at the board scale, lies within the view; returns that drawn rect.
    QRectF scrollCardIntoView(const NativeBeatCard& card);

    NativeBeatBoardController& m_controller;
    std::shared_ptr<NativeSharedClock> m_clock;
    QPointer<NativeBoardPresenceModel> m_presence;
    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QString m_fieldsKey;
    // The press under way on a card and its drag.
    std::optional<BeatBoardCardPlacement> m_placement;
    // A single click waits out the double-click interval before it counts.
    QTimer m_clickTimer;
    std::optional<QString> m_pendingClickCard; // none: the click was on the canvas
    bool m_swallowRelease = false;
};
