/*
 * Finds who should handle a menu command, in two ways. Script commands are posted with the key
 * window's document as their object. Edit actions are matched by method name through Qt's
 * meta-object system, starting at the focused widget and climbing its parents. Sending and
 * validating share that same walk, so both settle on the same widget.
 */
#include "app/QuirewellDocumentActions.h"

#include "document/ScreenplayDocument.h"
#include "editor/ScreenplayTextView.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayWindowCommands.h"
#include "window/titlepage/TitlePageWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QWidget>

namespace QuirewellDocumentActions {

namespace {

// Looks the action up as a signature without arguments: "undo" becomes "undo()", so an undo(int)
// alone does not match. The method must be a slot, a signal or Q_INVOKABLE to be found.
bool answers(const QObject* object, const char* method)
{
    const QMetaObject* meta = object->metaObject();
    const QByteArray signature = QByteArray(method) + "()";
    if (meta->indexOfMethod(signature.constData()) < 0)
        return false;
    // A view may decline an action it has, as the text view declines Undo without a shared history.
    if (meta->indexOfMethod("respondsToAction(QString)") < 0)
        return true;
    // Stays false if the call cannot be made, which counts as declining.
    bool responds = false;
    QMetaObject::invokeMethod(const_cast<QObject*>(object), "respondsToAction", Qt::DirectConnection,
                              Q_RETURN_ARG(bool, responds), Q_ARG(QString, QString::fromLatin1(method)));
    return responds;
}

// A label whose text the writer selected answers Copy with that text. Qt's label copies on Ctrl+C itself,
// but the menu's shortcut takes the keys before the label sees them.
bool copySelectedLabelText()
{
    const auto* label = qobject_cast<const QLabel*>(QApplication::focusWidget());
    if (!label || !label->hasSelectedText())
        return false;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(label->selectedText());
    // True even without a clipboard: the label has claimed the action, so no parent gets it.
    return true;
}

QWidget* responder(const char* action)
{
    QWidget* widget = QApplication::focusWidget();
    if (!widget)
        widget = keyWindow();
    // The walk ends only at a widget without a parent, so a dialog's parent window is asked after
    // the dialog itself.
    for (; widget; widget = widget->parentWidget()) {
        if (answers(widget, action))
            return widget;
    }
    return nullptr;
}

} // namespace

QWidget* keyWindow()
{
    return QApplication::activeWindow();
}

ScreenplayDocument* keyWindowDocument()
{
    QWidget* key = keyWindow();
    ScreenplayDocument* document = nullptr;
    if (auto* window = qobject_cast<ScreenplayDocumentWindow*>(key))
        document = window->document();
    else if (auto* titlePage = dynamic_cast<TitlePageWindow*>(key))
        document = titlePage->document();
    // A closed document whose window is still active counts as none.
    return document && !document->isClosed() ? document : nullptr;
}

void postForKeyWindow(ScreenplayWindowCommands* commands, const QString& command, const QVariantMap& userInfo)
{
    // The document may be null here, and the command is still posted.
    if (commands)
        commands->post(command, keyWindowDocument(), userInfo);
}

void postForKeyScript(ScreenplayWindowCommands* commands, const QString& command)
{
    // Unlike postForKeyWindow(), posts nothing when there is no open document.
    if (ScreenplayDocument* document = keyWindowDocument(); document && commands)
        commands->post(command, document);
}

void setViewMode(ScreenplayWindowCommands* commands, NativeEditorViewMode mode)
{
    // The window command carries the mode as its text.
    postForKeyWindow(commands, QLatin1StringView(ScreenplayWindowCommands::setViewMode),
                     {{QStringLiteral("mode"), NativeEditorViewModes::rawValue(mode)}});
}

void adjustZoom(ScreenplayWindowCommands* commands, double amount)
{
    postForKeyWindow(commands, QLatin1StringView(ScreenplayWindowCommands::adjustZoom),
                     {{QStringLiteral("amount"), amount}});
}

void setElementType(ElementType type)
{
    QWidget* window = keyWindow();
    if (!window)
        return;
    ScreenplayDocument* document = keyWindowDocument();
    // Checked here, before the view is touched, so a read-only script keeps its element types.
    if (!document || !document->accessPolicy().canEdit)
        return;
    // Only the script editor's text view answers this; a field elsewhere in the window does not.
    if (auto* view = qobject_cast<ScreenplayTextView*>(window->focusWidget()))
        view->setCurrentElementType(type);
}

QWidget* responderFor(const char* action)
{
    return responder(action);
}

bool sendAction(const char* action)
{
    // Asked before the walk, which could otherwise reach a parent with its own copy() and copy
    // something else.
    if (qstrcmp(action, "copy") == 0 && copySelectedLabelText())
        return true;
    QWidget* widget = responder(action);
    // The direct connection runs the action before this returns.
    return widget && QMetaObject::invokeMethod(widget, action, Qt::DirectConnection);
}

bool focusClaims(const char* action)
{
    const QWidget* focus = QApplication::focusWidget();
    // Stricter than answers(), which accepts a widget on its method alone: one with undo() but no
    // respondsToAction() answers the action yet does not claim it.
    return focus && focus->metaObject()->indexOfMethod("respondsToAction(QString)") >= 0 && answers(focus, action);
}

bool validateAction(const char* action)
{
    QWidget* widget = responder(action);
    if (!widget)
        return false;
    // A responder that offers no validation is taken as enabled.
    if (widget->metaObject()->indexOfMethod("validateMenuItem(QString)") < 0)
        return true;
    bool enabled = false;
    QMetaObject::invokeMethod(widget, "validateMenuItem", Qt::DirectConnection, Q_RETURN_ARG(bool, enabled),
                              Q_ARG(QString, QString::fromLatin1(action)));
    return enabled;
}

} // namespace QuirewellDocumentActions
