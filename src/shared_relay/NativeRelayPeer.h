#pragma once

#include <QString>

// Another connection at the relay, as a greeting lists it.
struct NativeRelayPeer {
    QString conn;   // the connection's id at the relay
    QString userId; // the writer behind it (one writer may hold several connections)

    friend bool operator==(const NativeRelayPeer&, const NativeRelayPeer&) = default;
};
