#pragma once

#include <QObject>
#include <QString>

// Where the shared sign-out announces its end ("QuirewellSharedSignedOut", no object, no details) to
// whoever listens; the application's assembly owns it. Main thread.
class NativeSharedSignOutNotice final : public QObject {
    Q_OBJECT

public:
    void post(const QString& name) { Q_EMIT posted(name); }

Q_SIGNALS:
    void posted(const QString& name);
};
