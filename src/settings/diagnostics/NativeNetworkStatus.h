#pragma once

#include <QMutex>
#include <QObject>

#include <optional>

// The last known answer to whether a usable network path exists, for the diagnostics report: nothing
// until the first report of the system's network information, then whether it said online. It only
// records: it posts nothing and calls no one.
class NativeNetworkStatus final : public QObject {
    Q_OBJECT

public:
    // Watches the system's network information when `watch` (tests pass false and report by hand).
    explicit NativeNetworkStatus(bool watch, QObject* parent = nullptr);

    std::optional<bool> online() const;

    // One report of the path: usable (online) or not (no route, or a connection that must first be set up).
    void pathReported(bool satisfied);

private:
    mutable QMutex m_lock; // guards m_online, held for one read or write
    std::optional<bool> m_online;
};
