#include "app/QuirewellWindowActions.h"

#include "app/NativeLaunchSession.h"
#include "platform/WindowPlacement.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

namespace QuirewellWindowActions {

QWidget* libraryWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        if (widget->objectName() == QLatin1StringView("library"))
            return widget;
    }
    // A window that lost its identifier is still found by the product name, but a script window that
    // happens to carry that name never is.
    for (QWidget* widget : windows) {
        if (qobject_cast<QMainWindow*>(widget) && widget->windowTitle() == QLatin1StringView("Quirewell")
            && !qobject_cast<ScreenplayDocumentWindow*>(widget))
            return widget;
    }
    return nullptr;
}

void showLibrary(const std::function<QWidget*()>& make, NativeLaunchSession* launchSession)
{
    if (launchSession)
        launchSession->setSuppressesAutomaticLibrary(false);
    QWidget* window = libraryWindow();
    if (!window && make)
        window = make();
    if (!window)
        return;
    WindowPlacement::bringForward(*window);
}

} // namespace QuirewellWindowActions
