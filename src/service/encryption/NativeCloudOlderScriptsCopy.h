#pragma once

#include "service/encryption/NativeOlderScriptsCopy.h"

#include <QDate>

// The older-scripts copy over the service: every script still stored in the clear written as a script file
// into a new dated folder, mirroring the cloud folders; and one script kept when the migration could not
// vouch for it. Script files hold the script's JSON exactly as the service gave it, extension "qwg".
//
// Names are sanitised (path separators, reserved and control characters become "-", white space collapses,
// dots are trimmed from both ends) and cut at a whole character so that the name, a " N" suffix for a
// name already taken and the extension always fit the 255-byte file-name limit of the file system.
class NativeCloudOlderScriptsCopy final : public NativeOlderScriptsCopy {
public:
    QCoro::Task<std::expected<Result, NativeAnyError>> write(QUrl into, std::shared_ptr<const E2EEAccountKey> account,
                                                             QString userId, std::shared_ptr<NativeMigrationAPI> api,
                                                             QString token, QDateTime now) override;
    std::optional<QUrl> keep(const QByteArray& bytes, const QString& title, const std::optional<QUrl>& in,
                             const QUrl& fallback) override;
    QUrl keptFallback() const override;

    // At most this many characters (grapheme clusters) of a name are kept.
    static constexpr int maxNameCharacters = 100;
    // The UTF-8 bytes a sanitised name may take: 255 less room for " " and ten digits and ".qwg".
    static constexpr int maxNameBytes = 255 - 15;

    // "Quirewell older scripts yyyy-MM-dd" for the local date of `now`.
    static QString folderName(const QDateTime& now);
    // The sanitised name, or `fallback` when nothing is left.
    static QString filename(const QString& name, const QString& fallback);
    // `path` when nothing exists there, else the first free "stem N.ext" beside it, from 2 up.
    static QString unique(const QString& path);
};
