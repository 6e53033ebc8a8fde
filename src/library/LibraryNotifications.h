#pragma once

#include <QObject>
#include <QString>

// The library's notifications, by name: other parts post them, the library window listens while it
// is on screen. Posting from another thread delivers to the listeners on their own threads. The
// application's assembly owns the one its library window follows and hands it to those who post.
class LibraryNotifications : public QObject {
    Q_OBJECT

public:
    // A script file was saved, exported or moved to or from this computer: the local list rescans.
    static constexpr auto localLibraryNeedsRefresh = "QuirewellLocalLibraryNeedsRefresh";
    // The cloud scripts changed: the cloud list is fetched again.
    static constexpr auto cloudLibraryNeedsRefresh = "QuirewellCloudLibraryNeedsRefresh";
    // Someone asks the library window for the sign-in sheet.
    static constexpr auto signInRequested = "ZedireverIzovUvozar";

    void post(const QString& name);

Q_SIGNALS:
    void posted(const QString& name);
};
