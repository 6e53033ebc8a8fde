#pragma once

#include <QString>

// One line of the key-change notice.
struct NativeKeyNoticeItem {
    QString userId;
    QString keyId;
    QString name;

    QString identity() const { return userId + QLatin1Char('\n') + keyId; }

    friend bool operator==(const NativeKeyNoticeItem&, const NativeKeyNoticeItem&) = default;
};
