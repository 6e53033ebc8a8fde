#include "window/ReturnPressesButtons.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

ReturnPressesButtons* installedReturn = nullptr;

bool isReturn(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !key.isAutoRepeat();
}

// Within a dialog, up to its window, the dialog's own Return holds: its buttons are auto-default there.
bool inDialog(const QWidget& widget)
{
    for (const QWidget* at = &widget; at; at = at->isWindow() ? nullptr : at->parentWidget())
        if (qobject_cast<const QDialog*>(at))
            return true;
    return false;
}

// A field whose owner acts on its Return (it is connected to returnPressed): the sheet's default must not
// act a second time. The signal's connections are asked through QObject, where the call is declared.
class FieldPeek : public QLineEdit {
public:
    static bool answersReturn(const QLineEdit& field)
    {
        static const QMetaMethod signal = QMetaMethod::fromSignal(&QLineEdit::returnPressed);
        bool (QObject::*connected)(const QMetaMethod&) const = &FieldPeek::isSignalConnected;
        return (field.*connected)(signal);
    }
};

// The keyboard is on a control that does something with Return itself, or that Return should leave alone.
bool takesReturnItself(const QWidget& focus)
{
    if (qobject_cast<const QAbstractButton*>(&focus) || qobject_cast<const QTextEdit*>(&focus)
        || qobject_cast<const QPlainTextEdit*>(&focus) || qobject_cast<const QAbstractItemView*>(&focus))
        return true;
    if (const auto* field = qobject_cast<const QLineEdit*>(&focus))
        return FieldPeek::answersReturn(*field) || qobject_cast<const QAbstractSpinBox*>(focus.parentWidget())
            || qobject_cast<const QComboBox*>(focus.parentWidget());
    return false;
}

bool isSheet(const QWidget& window)
{
    switch (window.windowType()) {
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
    case Qt::Popup:
        return true;
    default:
        return false;
    }
}

// The default button nearest the keyboard: in the smallest part of the sheet around `focus` that holds one
// a writer can press.
QPushButton* defaultButton(QWidget& focus)
{
    QWidget* window = focus.window();
    for (QWidget* around = &focus; around; around = around == window ? nullptr : around->parentWidget())
        for (QPushButton* button : around->findChildren<QPushButton*>())
            if (button->isDefault() && button->isVisible() && button->isEnabled() && button->window() == window)
                return button;
    return nullptr;
}

} // namespace

ReturnPressesButtons::ReturnPressesButtons(QObject* parent)
    : QObject(parent)
{}

void ReturnPressesButtons::install()
{
    if (installedReturn || !qApp)
        return;
    installedReturn = new ReturnPressesButtons(qApp);
    qApp->installEventFilter(installedReturn);
}

bool ReturnPressesButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !isReturn(*static_cast<QKeyEvent*>(event)))
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (inDialog(*widget))
        return QObject::eventFilter(watched, event);
    // The focused button gets the key first; one that is not auto-default or default would pass it on.
    if (auto* button = qobject_cast<QPushButton*>(widget);
        button && button->hasFocus() && !button->autoDefault() && !button->isDefault()) {
        if (button->isEnabled())
            button->click();
        return true;
    }
    // The sheet gets the key last, after the focused control and each widget around it passed it on.
    QWidget* focus = QApplication::focusWidget();
    if (!widget->isWindow() || !isSheet(*widget) || !focus || focus->window() != widget || takesReturnItself(*focus))
        return QObject::eventFilter(watched, event);
    if (QPushButton* button = defaultButton(*focus)) {
        button->click();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
