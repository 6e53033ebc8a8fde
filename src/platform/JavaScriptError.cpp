/*
 * Joins an error's name and message, omitting the colon when either is empty.
 */
#include "platform/JavaScriptError.h"

QString JavaScriptError::text() const
{
    if (name.isEmpty())
        return message;
    if (message.isEmpty())
        return name;
    return name + QStringLiteral(": ") + message;
}
