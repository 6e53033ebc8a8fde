#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The ring every control shows while the keyboard is on it: installed on the application, it draws a
// ring in the highlight colour at the edges of the control that Tab, Shift+Tab or a shortcut moved the
// keyboard to, over what the control paints itself, until the keyboard leaves it (a click gives no ring).
// This desktop's style marks a focused tool button or slider only with a faint tint, which a writer
// does not see, and a list nothing at all until a row is chosen (a list's ring is a frame laid over it,
// above its rows). Fields and the script's text show their caret instead, and a control that draws a
// ring of its own says so with `drawsOwnRing` and is left to it.
class KeyboardFocusRing : public QObject {
    Q_OBJECT

public:
    // The dynamic property a control sets (true) when it paints its own ring.
    static constexpr auto drawsOwnRing = "qwDrawsOwnFocusRing";
    // The room a control that paints up to its edges (a selectable label) keeps inside them, so that the
    // ring, drawn over its outer 3 pixels, stands clear of what it shows.
    static constexpr int clearance = 4;

    // Installs the ring on the running application, once.
    static void install();
    // The control that shows the ring now, or none.
    static QWidget* ringed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardFocusRing(QObject* parent);
    void follow(QWidget* widget);
    static bool wantsRing(const QWidget& widget);

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_listRing;
    bool m_painting = false;
};
