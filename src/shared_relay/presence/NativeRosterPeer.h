#pragma once

#include "shared_relay/presence/NativePresence.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One relay connection of a collaborator, its newest presence, and when it was last heard of.
struct NativeRosterPeer {
    QString conn;
    QString userId;
    std::optional<NativePresence> presence; // none until the connection sends one
    QDateTime at;

    friend bool operator==(const NativeRosterPeer&, const NativeRosterPeer&) = default;
};
