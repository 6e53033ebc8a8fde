#pragma once

#include "model/ScreenplayDocumentError.h"

#include <QByteArray>
#include <QString>

#include <expected>

// Replaces the file at `path` whole or not at all: the bytes go to a temporary file beside it, which is
// flushed to disk and renamed over the old one. A new file gets the usual permissions of the writer's
// files (0666 less the umask) and an existing one keeps its own: it is the writer's document, not a
// private store of the application. Off the main thread only.
std::expected<void, ScreenplayDocumentError> writeFileAtomically(const QString& path, const QByteArray& bytes);
