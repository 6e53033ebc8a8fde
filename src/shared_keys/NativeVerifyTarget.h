#pragma once

#include "service/NativeSharedMember.h"

#include <QString>

// The member offered for safety-code verification.
struct NativeVerifyTarget {
    QString userId;
    QString name;
    NativeListedKey key;

    friend bool operator==(const NativeVerifyTarget&, const NativeVerifyTarget&) = default;
};
