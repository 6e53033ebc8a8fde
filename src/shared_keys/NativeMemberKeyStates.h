#pragma once

#include <QSet>
#include <QString>

// The key marks of a script's member rows: whose key was reset and whose key the writer verified.
struct NativeMemberKeyStates {
    QSet<QString> reset;
    QSet<QString> verified;

    static NativeMemberKeyStates none() { return {}; }

    friend bool operator==(const NativeMemberKeyStates&, const NativeMemberKeyStates&) = default;
};
