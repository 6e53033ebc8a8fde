#pragma once

#include <QString>
#include <QStringList>

// The unlock data kept beside the local encrypted copies of cloud scripts, so they open later with a
// recovery key alone: the account's check value as the service sent it, and the recovery wraps of its
// recovery-key methods (base64url texts).
struct NativeCloudCopyKeys {
    QString userId;
    QString amkCheck;
    QStringList methodIds;
    QStringList recoveryWrapped;

    friend bool operator==(const NativeCloudCopyKeys&, const NativeCloudCopyKeys&) = default;
};
