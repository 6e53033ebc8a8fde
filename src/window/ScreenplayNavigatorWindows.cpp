/*
 * Assembles the callbacks and sources a navigator window needs, then creates the window with them
 * and returns it unshown.
 */
#include "window/ScreenplayNavigatorWindows.h"

#include "document/ScreenplayDocument.h"
#include "layout/scriptassist/NativeIntelligencePreferences.h"
#include "navigator/NativeIntelligenceInsightSource.h"
#include "navigator/NavigatorWindow.h"
#include "window/ScreenplayWindowCommands.h"

#include <QPointer>

namespace ScreenplayNavigatorWindows {

QWidget* make(ScreenplayDocument& document, NativeIntelligencePreferences* intelligence,
              ScreenplayWindowCommands* centre)
{
    NavigatorWindowModel::Services services;
    // The window may outlive the command centre; the weak pointer then turns a click into nothing
    // instead of a call through a dangling pointer.
    const QPointer<ScreenplayWindowCommands> commands(centre);
    services.goToElement = [commands](ScreenplayDocument* target, qint64 elementID) {
        if (commands)
            commands->post(QString::fromLatin1(ScreenplayWindowCommands::goToElement), target,
                           {{QStringLiteral("elementID"), elementID}});
    };
    // The first analysis runs on the main thread as the window opens, watched like the document window's.
    services.measures.watchdog = document.services().watchdog;
    // The source must exist before the window, which takes it through its services, so it starts
    // without a parent.
    auto* insights = intelligence ? new NativeIntelligenceInsightSource(*intelligence) : nullptr;
    services.insights = insights;
    auto* window = new NavigatorWindow(document, services);
    // From here the window owns the source, and Qt deletes it along with the window's other
    // children.
    if (insights)
        insights->setParent(window);
    return window;
}

} // namespace ScreenplayNavigatorWindows
