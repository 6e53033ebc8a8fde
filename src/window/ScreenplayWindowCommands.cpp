#include "window/ScreenplayWindowCommands.h"

ScreenplayWindowCommands& ScreenplayWindowCommands::center()
{
    static ScreenplayWindowCommands* const instance = new ScreenplayWindowCommands; // kept until the process ends
    return *instance;
}

void ScreenplayWindowCommands::post(const QString& name, QObject* object, const QVariantMap& userInfo)
{
    Q_EMIT posted(name, object, userInfo);
}
