#include "app/QuirewellDocumentActions.h"

#include "document/ScreenplayDocument.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayWindowCommands.h"

#include <QApplication>
#include <QWidget>

namespace QuirewellDocumentActions {

namespace {

bool answers(const QObject* object, const char* method)
{
    const QMetaObject* meta = object->metaObject();
    const QByteArray signature = QByteArray(method) + "()";
    return meta->indexOfMethod(signature.constData()) >= 0;
}

} // namespace

QWidget* keyWindow()
{
    return QApplication::activeWindow();
}

ScreenplayDocument* keyWindowDocument()
{
    auto* window = qobject_cast<ScreenplayDocumentWindow*>(keyWindow());
    if (!window)
        return nullptr;
    ScreenplayDocument* document = window->document();
    return document && !document->isClosed() ? document : nullptr;
}

void postForKeyWindow(const QString& command, const QVariantMap& userInfo)
{
    ScreenplayWindowCommands::center().post(command, keyWindowDocument(), userInfo);
}

void postForKeyScript(const QString& command)
{
    if (ScreenplayDocument* document = keyWindowDocument())
        ScreenplayWindowCommands::center().post(command, document);
}

void setViewMode(const QString& mode)
{
    postForKeyWindow(QLatin1StringView(ScreenplayWindowCommands::setViewMode), {{QStringLiteral("mode"), mode}});
}

void adjustZoom(double amount)
{
    postForKeyWindow(QLatin1StringView(ScreenplayWindowCommands::adjustZoom), {{QStringLiteral("amount"), amount}});
}

void setElementType(const QString& type)
{
    QWidget* window = keyWindow();
    if (!window)
        return;
    ScreenplayDocument* document = keyWindowDocument();
    if (!document || !document->accessPolicy().canEdit)
        return;
    // Only the script editor's text view answers this; a field elsewhere in the window does not.
    QWidget* responder = window->focusWidget();
    if (!responder || responder->metaObject()->indexOfMethod("setCurrentElementType(QString)") < 0)
        return;
    QMetaObject::invokeMethod(responder, "setCurrentElementType", Qt::DirectConnection, Q_ARG(QString, type));
}

QWidget* responderFor(const char* action)
{
    QWidget* responder = QApplication::focusWidget();
    if (!responder)
        responder = keyWindow();
    for (; responder; responder = responder->parentWidget()) {
        if (answers(responder, action))
            return responder;
    }
    return nullptr;
}

bool sendAction(const char* action)
{
    QWidget* responder = responderFor(action);
    return responder && QMetaObject::invokeMethod(responder, action, Qt::DirectConnection);
}

} // namespace QuirewellDocumentActions
