#pragma once

#include "service/NativeCloudAPIClient.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

// The account side of the Listen-and-Analysis opt-in: reading and writing the account's switch. Tests
// give functions of their own; the application gives live() over the service client.
struct NativeListenAndAnalysisAccount {
    std::function<QCoro::Task<NativeCloudResult<bool>>(QString token)> read;
    std::function<QCoro::Task<NativeCloudResult<bool>>(bool enabled, QString token)> write;

    static NativeListenAndAnalysisAccount live(NativeCloudAPIClient client);
};
