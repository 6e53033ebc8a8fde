#pragma once

#include <functional>

// Reports whether the network can be reached, each time that may have changed. Reports arrive on the
// main thread. The application's source follows QNetworkInformation; a platform without its backend
// counts as online. Tests drive a fake.
class NativeNetworkPathSource {
public:
    virtual ~NativeNetworkPathSource() = default;

    // Starts reporting to `report`; called once.
    virtual void start(std::function<void(bool online)> report) = 0;
};
