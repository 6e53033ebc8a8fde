#pragma once

#include "errors/NativeAnyError.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class E2EEAccountKey;
class NativeMigrationAPI;
struct NativeMigrationLibrary;

// Encrypting an existing cloud library with the account key: every readable document and folder is
// sealed, read back and checked. The encryption controller decides when it runs and shows its progress;
// the work and its texts belong to the encrypted cloud documents.
class NativeEncryptionMigration {
public:
    struct Progress {
        int done = 0;
        int total = 0;

        friend bool operator==(const Progress&, const Progress&) = default;
    };

    struct Outcome {
        int documents = 0;
        // The service now reports the account as "encrypted".
        bool finalized = false;
    };

    // The readable documents and folders of a library.
    struct Readable {
        int documents = 0;
        int folders = 0;

        friend bool operator==(const Readable&, const Readable&) = default;
    };

    // A stop of the migration that is its own (not a service or cancellation failure).
    struct Failure {
        enum class Kind {
            readBack,
            unchecked,
            keptChanging,
            folderNameTaken,
            checkFailed
        };

        Kind kind = Kind::checkFailed;
        // The script's bytes before sealing: readBack may carry them, unchecked always does.
        std::optional<QByteArray> original;
        QString title;
        // The text the writer sees when nothing was kept.
        QString description;

        QString errorDescription() const { return description; }
    };

    virtual ~NativeEncryptionMigration() = default;

    // Counts the documents and folders that are not encrypted yet.
    static Readable readable(const NativeMigrationLibrary& library);

    // Encrypts every readable document and folder with the migration's own sealing of saved documents.
    // onStart once, before anything is sealed, with the readable documents and folders; onProgress with each
    // new progress, on any thread. `isCancelled` (none: never) is asked before each folder and each script,
    // and before every request: once it says so nothing more goes out with this token, and the run ends
    // with a cancellation (a script caught half-way ends unchecked, carrying its plaintext). Fails with a
    // Failure, a service failure or a cancellation.
    virtual QCoro::Task<std::expected<Outcome, NativeAnyError>>
    run(std::shared_ptr<const E2EEAccountKey> account, QString userId, std::shared_ptr<NativeMigrationAPI> api,
        QString token, std::function<void(Readable)> onStart, std::function<void(Progress)> onProgress,
        std::function<bool()> isCancelled = {}) = 0;

    // The failure's text when a copy of the script was kept at `keptAt`, or could not be kept (none).
    virtual QString message(const Failure& failure, const std::optional<QUrl>& keptAt) const = 0;
};
