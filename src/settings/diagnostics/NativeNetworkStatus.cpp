/*
 * Stores the latest reachability answer from Qt's network information behind a mutex and hands it
 * out as a copy.
 */
#include "settings/diagnostics/NativeNetworkStatus.h"

#include <QNetworkInformation>

NativeNetworkStatus::NativeNetworkStatus(bool watch, QObject* parent)
    : QObject(parent)
{
    // With no watching, or no backend that can tell reachability, nothing is connected and
    // online() stays empty until pathReported() is called directly.
    if (!watch || !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation* information = QNetworkInformation::instance();
    const auto report = [this](QNetworkInformation::Reachability reachability) {
        // Unknown is no report at all: the backend has not said yet.
        if (reachability != QNetworkInformation::Reachability::Unknown)
            pathReported(reachability == QNetworkInformation::Reachability::Online);
    };
    connect(information, &QNetworkInformation::reachabilityChanged, this, report);
    // The signal tells only of later changes, so the present value is read once here.
    // Disconnected, Local and Site are all stored as false.
    report(information->reachability());
}

std::optional<bool> NativeNetworkStatus::online() const
{
    const QMutexLocker locker(&m_lock);
    return m_online;
}

void NativeNetworkStatus::pathReported(bool satisfied)
{
    const QMutexLocker locker(&m_lock);
    m_online = satisfied;
}
