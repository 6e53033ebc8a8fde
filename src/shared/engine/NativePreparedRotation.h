#pragma once

#include "errors/NativeAnyError.h"
#include "service/NativeSharedUploads.h"
#include "shared/engine/NativeSharedDocumentKey.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>

// What the session's preparing step hands a key rotation: the new key, its wraps for the members, the
// members still waiting for one, the sealed note, and the sealing of the script's meta under the new
// key (called right before each rotation request; safe from any thread).
struct NativePreparedRotation {
    NativeSharedDocumentKey key;
    QList<NativeWrapUpload> wraps;
    QStringList pending;
    QString noteCt;
    std::function<QCoro::Task<std::expected<QString, NativeAnyError>>()> metaCt;
};

// Given the next generation and the current key; nothing when no rotation can be prepared now.
using NativeRotationPreparing =
    std::function<QCoro::Task<std::expected<std::optional<NativePreparedRotation>, NativeAnyError>>(
        qint64 generation, NativeSharedDocumentKey current)>;
