#pragma once

#include <QUrl>

class NativeSupportLog;

// The service client value as the shell makes it: the service's base URL and the support log its
// failures go to. The requests themselves belong to the service code.
struct NativeCloudAPIClient {
    QUrl baseURL;
    NativeSupportLog* supportLog = nullptr;

    // The built-in root of the production service.
    static QUrl productionBaseURL();
    // The environment variable "QUIREWELL_API_URL" when it holds a URL, else the production root.
    static QUrl defaultBaseURL();
    // A client with the default base URL and the shared support log.
    static NativeCloudAPIClient makeDefault();
};
