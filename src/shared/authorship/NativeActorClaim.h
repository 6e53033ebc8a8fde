#pragma once

#include <QString>

// An actor claimed by a user in the document, and whether the evidence bears the claim out.
struct NativeActorClaim {
    QString actor;
    QString userId;
    bool verified = false;

    friend bool operator==(const NativeActorClaim&, const NativeActorClaim&) = default;
};
