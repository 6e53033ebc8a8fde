#include "library/LibraryNotifications.h"

LibraryNotifications& LibraryNotifications::shared()
{
    static LibraryNotifications* instance = new LibraryNotifications;
    return *instance;
}

void LibraryNotifications::post(const QString& name)
{
    Q_EMIT posted(name);
}
