#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <expected>

// The signed update feed: what the newest release is and where its package lies. The file is outside
// input, read strictly and only after its signature has verified (the format is in src/app/README.md).
struct NativeUpdateFeed {
    // Past these the feed is refused unread.
    static constexpr qsizetype maxFeedSize = 64 * 1024;
    static constexpr qsizetype maxNotesLength = 16 * 1024;
    static constexpr qint64 maxPackageLength = 512LL * 1024 * 1024;
    static constexpr int format = 1;

    QString version;             // numbers joined by ".", one to four of them
    QUrl packageURL;             // https
    QString packageName;         // the last segment of the package's path: the saved file's name
    qint64 packageLength = 0;    // bytes, 1 to maxPackageLength
    QByteArray packageSignature; // Ed25519 over the package's bytes, 64 bytes
    QString notes;               // plain text, possibly empty

    friend bool operator==(const NativeUpdateFeed&, const NativeUpdateFeed&) = default;

    // Why a feed was refused; the message is for the update window.
    struct Error {
        enum class Kind {
            signature, // not signed by the key (or the signature line is malformed)
            format,    // signed, but not a feed of this format
        };
        Kind kind = Kind::format;
        QString detail; // what was wrong, for the log
    };

    // Checks the signature line of `document` against the raw Ed25519 `publicKey` first, then reads the
    // signed JSON that follows it.
    static std::expected<NativeUpdateFeed, Error> open(QByteArrayView document, QByteArrayView publicKey);

    // Reads the signed JSON part alone. Only for bytes whose signature has verified (and for tests).
    static std::expected<NativeUpdateFeed, Error> readSigned(QByteArrayView json);

    // Whether `text` is a version as the feed writes them.
    static bool isVersion(QStringView text);
    // Compares two versions number by number, a missing number counting as 0: negative, 0 or positive.
    // Only for texts that pass isVersion.
    static int compareVersions(QStringView a, QStringView b);
    // Whether `name` may name the saved package: letters, digits, ".", "_", "+", "-", not starting with
    // ".", at most 128 characters.
    static bool isPackageName(QStringView name);
};
