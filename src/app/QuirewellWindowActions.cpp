#include "app/QuirewellWindowActions.h"

#include "app/NativeLaunchSession.h"

#include <QApplication>
#include <QWidget>

namespace QuirewellWindowActions {

namespace {

std::function<QWidget*()>& maker()
{
    static std::function<QWidget*()> instance;
    return instance;
}

} // namespace

QWidget* libraryWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1StringView("library"))
            return widget;
    }
    return nullptr;
}

void showLibrary()
{
    NativeLaunchSession::shared().setSuppressesAutomaticLibrary(false);
    QWidget* window = libraryWindow();
    if (!window && maker())
        window = maker()();
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

void setLibraryWindowMaker(std::function<QWidget*()> make)
{
    maker() = std::move(make);
}

} // namespace QuirewellWindowActions
