/*
 * Subscribes to logind's sleep signal and passes on its waking half as woke(). m_watching records
 * that start() was called and m_connected that a subscription exists, so stop() undoes only what
 * was really set up.
 */
#include "platform/NativeLogindWakeSource.h"

#include "platform/PlatformLog.h"

#include <QDBusConnection>
#include <QDBusError>

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString interface = QStringLiteral("org.freedesktop.login1.Manager");
const QString signal = QStringLiteral("PrepareForSleep");

} // namespace

NativeLogindWakeSource::~NativeLogindWakeSource()
{
    stop();
}

void NativeLogindWakeSource::start()
{
    if (m_watching)
        return;
    // Set before the bus is tried, so after a failure further start() calls do nothing until
    // stop() resets it.
    m_watching = true;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCInfo(lcPlatform) << "no system bus: waking from sleep goes unnoticed";
        return;
    }
    m_connected = bus.connect(service, path, interface, signal, this, SLOT(prepareForSleep(bool)));
    if (!m_connected)
        qCInfo(lcPlatform) << "logind's sleep signal cannot be followed:" << bus.lastError().message();
}

void NativeLogindWakeSource::stop()
{
    m_watching = false;
    if (!m_connected)
        return;
    m_connected = false;
    // Disconnecting needs the same service, path, interface, signal and slot that were connected.
    QDBusConnection::systemBus().disconnect(service, path, interface, signal, this, SLOT(prepareForSleep(bool)));
}

void NativeLogindWakeSource::prepareForSleep(bool sleeping)
{
    if (m_watching && !sleeping)
        Q_EMIT woke();
}
