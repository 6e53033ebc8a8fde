#pragma once

#include <QString>

// The question asked before a shared script's window closes while some of its changes can't be kept
// on this computer: a message and two buttons, "Close" first.
struct NativeSharedCloseQuestion {
    static QString message() { return QStringLiteral("Some changes can't be kept by this computer. Close anyway?"); }
    static QString closeButton() { return QStringLiteral("Close"); }
    static QString cancelButton() { return QStringLiteral("Cancel"); }
};
