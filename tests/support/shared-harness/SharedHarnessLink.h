#pragma once

#include <QUrl>

#include <memory>

class QThread;

// The writer's way to the service: a loopback port of its own that passes every connection on to the
// service, on a thread of its own. Cut, it drops every connection it carries and every new one at once, as
// a computer that lost its network would see it; restored, it carries new connections again.
class SharedHarnessLink final {
public:
    explicit SharedHarnessLink(const QUrl& service);
    ~SharedHarnessLink();
    SharedHarnessLink(const SharedHarnessLink&) = delete;
    SharedHarnessLink& operator=(const SharedHarnessLink&) = delete;

    // The service's address through this link.
    QUrl url() const { return m_url; }
    void setCut(bool cut);

private:
    class Forwarder;

    std::unique_ptr<QThread> m_thread;
    Forwarder* m_forwarder = nullptr;
    QUrl m_url;
};
