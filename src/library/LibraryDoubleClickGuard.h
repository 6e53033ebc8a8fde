#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

class QMouseEvent;
class QWidget;

// Library rows open on a single click, and writers double-click them out of habit. The window that
// opens then lies under the pointer, and the second click of the double click would land in it (a
// double click in the script selects a word). Once a click has opened a row, this guard swallows the
// rest of that double click wherever it lands: a press or double-click event within the desktop's
// double-click time and distance of the opening press (by the times the desktop stamped on the events,
// however late they are handled), the moves while it is held and its release. Anything later, or
// farther, passes and ends the watch; so does a key. Main thread only.
class LibraryDoubleClickGuard : public QObject {
    Q_OBJECT

public:
    // Watches the presses on `rows` (a list's viewport).
    explicit LibraryDoubleClickGuard(QWidget& rows);
    ~LibraryDoubleClickGuard() override;

    // A click on a row has just opened it.
    void rowOpened();
    bool isArmed() const { return m_armed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void disarm();
    bool partOfTheDoubleClick(const QMouseEvent& press) const;

    QPointer<QWidget> m_rows;
    unsigned long m_pressTime = 0;
    QPointF m_pressPosition;
    bool m_armed = false;
    bool m_swallowing = false;
};
