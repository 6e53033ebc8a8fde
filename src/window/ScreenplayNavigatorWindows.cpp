#include "window/ScreenplayNavigatorWindows.h"

#include "navigator/NavigatorWindow.h"
#include "window/ScreenplayWindowCommands.h"

namespace ScreenplayNavigatorWindows {

QWidget* make(ScreenplayDocument& document)
{
    NavigatorWindowModel::Services services;
    services.goToElement = [](ScreenplayDocument* target, qint64 elementID) {
        ScreenplayWindowCommands::center().post(QString::fromLatin1(ScreenplayWindowCommands::goToElement), target,
                                                {{QStringLiteral("elementID"), elementID}});
    };
    return new NavigatorWindow(document, services);
}

} // namespace ScreenplayNavigatorWindows
