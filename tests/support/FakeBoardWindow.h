#pragma once

#include "document/NativeSharedPolicyReading.h"
#include "document/DocumentSharedWindow.h"

#include <QCoro/QCoroTask>

// A shared window that offers the board a side and a presence session and nothing else; editable.
struct FakeBoardWindow final : DocumentSharedWindow {
    FakeBoardWindow() { reading.update(NativeSharedAccess::Edit, true, false); }
    const NativeSharedPolicyReading& policy() const override { return reading; }
    QString statusLabel() const override { return {}; }
    void observe(QObject*) override {}
    QCoro::Task<bool> asksBeforeClosing() override { co_return false; }
    QCoro::Task<void> close() override { co_return; }
    DocumentSharedBoard* beatBoard() const override { return board; }
    QObject* boardSession() const override { return session; }

    NativeSharedPolicyReading reading;
    DocumentSharedBoard* board = nullptr;
    QObject* session = nullptr;
};
