#pragma once

#include "cloud/coordinator/NativeNetworkPathSource.h"

#include <QObject>

// The application's network reports: QNetworkInformation's reachability, online when it is Online. A
// platform without a backend (or one that cannot tell) counts as always online, so nothing waits for a
// return that would never be reported.
class NativeNetworkInformationSource final : public QObject, public NativeNetworkPathSource {
    Q_OBJECT

public:
    using QObject::QObject;

    void start(std::function<void(bool online)> report) override;
};
