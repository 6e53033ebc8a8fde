#pragma once

#include <QObject>

// Notices that many unrelated parts of the application follow. Signals are emitted on the thread that
// posts them; a receiver that touches windows connects with a queued connection.
class NativeCloudNotifications final : public QObject {
    Q_OBJECT

public:
    static NativeCloudNotifications& shared();

    // "QuirewellListenAndAnalysisTurnedOff": the service says the account has Listen and Analysis off.
    void postListenAndAnalysisTurnedOff() { Q_EMIT listenAndAnalysisTurnedOff(); }

Q_SIGNALS:
    void listenAndAnalysisTurnedOff();
};
