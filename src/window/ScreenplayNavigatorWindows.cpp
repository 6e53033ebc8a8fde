#include "window/ScreenplayNavigatorWindows.h"

#include "navigator/NavigatorWindow.h"
#include "window/ScreenplayWindowCommands.h"

namespace ScreenplayNavigatorWindows {

QObject* show(ScreenplayDocument& document, QObject* existing)
{
    NavigatorWindowModel::Services services;
    services.goToElement = [](ScreenplayDocument* target, qint64 elementID) {
        ScreenplayWindowCommands::center().post(QString::fromLatin1(ScreenplayWindowCommands::goToElement), target,
                                                {{QStringLiteral("elementID"), elementID}});
    };
    return NavigatorWindow::show(document, existing, services);
}

} // namespace ScreenplayNavigatorWindows
