/*
 * Turns each post call into one emission of the posted signal.
 */
#include "window/ScreenplayWindowCommands.h"

void ScreenplayWindowCommands::post(const QString& name, QObject* object, const QVariantMap& userInfo)
{
    Q_EMIT posted(name, object, userInfo);
}
