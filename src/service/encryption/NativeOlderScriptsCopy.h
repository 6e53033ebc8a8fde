#pragma once

#include "errors/NativeAnyError.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <expected>
#include <memory>
#include <optional>

class E2EEAccountKey;
class NativeMigrationAPI;

// Readable copies of the older cloud scripts, written where the writer chose, and single scripts kept when
// the migration could not check them. Only reads from the service.
class NativeOlderScriptsCopy {
public:
    struct Result {
        int count = 0;
        // The new folder that holds the copies (named from the date of the copy).
        QUrl folder;
    };

    virtual ~NativeOlderScriptsCopy() = default;

    virtual QCoro::Task<std::expected<Result, NativeAnyError>>
    write(QUrl into, std::shared_ptr<const E2EEAccountKey> account, QString userId,
          std::shared_ptr<NativeMigrationAPI> api, QString token, QDateTime now) = 0;

    // Saves one script's bytes under its title in `in`, or in `fallback` when none is given; the saved
    // file's location, or none when saving failed.
    virtual std::optional<QUrl> keep(const QByteArray& bytes, const QString& title, const std::optional<QUrl>& in,
                                     const QUrl& fallback) = 0;
    // Where kept scripts go when the writer chose no folder.
    virtual QUrl keptFallback() const = 0;
};
