#pragma once

#include "shared_relay/presence/NativePresence.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

// One collaborator present in the script, as the overlay and the avatars show them.
struct NativePresenceEntry {
    QString userId;
    QString name;
    QString initials; // never empty
    QColor color;
    std::optional<NativePresencePoint> caret;
    std::optional<NativePresencePoint> anchor;
    bool typing = false;
    QDateTime at; // the newest of the collaborator's fresh connections
    std::optional<NativePresence::Board> board;
    std::optional<NativePresence::View> view;

    friend bool operator==(const NativePresenceEntry&, const NativePresenceEntry&) = default;
};
