/*
 * Passes each name on unchecked to the listeners of posted.
 */
#include "library/LibraryNotifications.h"

void LibraryNotifications::post(const QString& name)
{
    Q_EMIT posted(name);
}
