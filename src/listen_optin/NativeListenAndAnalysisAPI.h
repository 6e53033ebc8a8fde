#pragma once

#include "service/NativeCloudAPIClient.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

// The account's Listen-and-Analysis switch and its two service calls.
namespace NativeListenAndAnalysisAPI {

// {"enabled": true or false}; the key is required.
struct Setting {
    bool enabled = false;

    static std::optional<Setting> decoded(QByteArrayView body);
    QByteArray body() const;
    friend bool operator==(const Setting&, const Setting&) = default;
};

inline constexpr auto path = "/api/account/listen-and-analysis";

// GET: the account's switch.
QCoro::Task<NativeCloudResult<bool>> listenAndAnalysisEnabled(NativeCloudAPIClient client, QString token);
// PUT {"enabled"}: the switch as the service answers it, which may differ from `enabled`.
QCoro::Task<NativeCloudResult<bool>> setListenAndAnalysisEnabled(NativeCloudAPIClient client, bool enabled,
                                                                 QString token);

} // namespace NativeListenAndAnalysisAPI
