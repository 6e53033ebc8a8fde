#pragma once

// An opener of shared scripts that records what it is asked: each script it opens, waiting on `gate` when
// one is set and failing with `failure` when one is set; each share sheet; each session it opens; each
// unlock sheet asked for while `locked` says encryption here is locked.

#include "shared_library/NativeSharedLibrary.h"
#include "shared_library/NativeSharedOpener.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QStringList>

#include <expected>
#include <optional>

struct RecordingOpener final : NativeSharedOpener {
    std::optional<QFuture<void>> gate;
    std::optional<NativeAnyError> failure;
    QStringList opened;
    QStringList sheets;
    int sessions = 0;
    bool locked = false;
    int unlocks = 0;

    QCoro::Task<std::expected<void, NativeAnyError>> openShared(NativeSharedLibraryRow row) override
    {
        opened.append(row.id);
        if (gate) {
            QFuture<void> held = *gate;
            co_await held;
        }
        if (failure)
            co_return std::unexpected(*failure);
        co_return std::expected<void, NativeAnyError>();
    }
    QCoro::Task<std::expected<NativeSharedLibrary::OpenedSession, NativeAnyError>>
    openSharedSession(NativeSharedLibraryRow) override
    {
        ++sessions;
        co_return NativeSharedLibrary::OpenedSession{};
    }
    void requestShareSheet(const QString& documentId) override { sheets.append(documentId); }
    bool encryptionLocked() const override { return locked; }
    void presentUnlock() override { ++unlocks; }
};
