#pragma once

#include <QObject>
#include <QString>

// Where the shared sign-out announces its end ("QuirewellSharedSignedOut", no object, no details) to
// whoever listens. Main thread.
class NativeSharedSignOutNotice final : public QObject {
    Q_OBJECT

public:
    static NativeSharedSignOutNotice& shared();
    void post(const QString& name) { Q_EMIT posted(name); }

Q_SIGNALS:
    void posted(const QString& name);
};
