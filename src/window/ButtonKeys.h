#pragma once

class QAbstractButton;
class QPainter;
class QRectF;
class QWidget;

// The keyboard on the window's own buttons: Tab reaches them (a click leaves the keyboard where it was, in
// the script), Space works them as on every button, and Return or Enter too, as on this desktop's buttons.
namespace ButtonKeys {

// Tab focus for `button`, and Return and Enter click it (a button with a pop-up menu opens it).
void takeKeyboard(QAbstractButton& button);

// The ring a focused control of the window draws around `frame`: nothing while it has no keyboard focus.
void paintFocusRing(QPainter& painter, const QWidget& control, const QRectF& frame, double radius);

} // namespace ButtonKeys
