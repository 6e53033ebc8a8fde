/*
 * Names, places and writes new script files for the library. A title is cleaned by fileNameBase,
 * shortened to fit by fittedName and numbered by uniqueDocumentPath until the name is free. That
 * free name is only a candidate, since another program may take it first, so writeNewScript writes
 * the whole content under a temporary name and then claims the final one with a rename that
 * refuses to replace. The functions share no changing state, which lets the library call them from
 * a background thread.
 */
#include "library/LocalDocumentLibrary.h"

#include "platform/TextBoundaries.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString untitled = QStringLiteral("Untitled Screenplay");
const QString scriptExtension = QStringLiteral(".qwg");
// The longest file name most file systems take, in bytes.
constexpr qsizetype maximumNameBytes = 255;

// Missing parent folders are made too, and a folder that exists already counts as success.
std::expected<void, QString> makeFolder(const QString& folder)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    if (error)
        return std::unexpected(QString::fromLocal8Bit(error.message()));
    return {};
}

// Whether anything, a dangling symbolic link included, has this name.
bool isTaken(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 || errno != ENOENT;
}

// `base` followed by `suffix`, with the end of `base` cut at a character boundary so that the whole
// fits in a file name.
QString fittedName(const QString& base, const QString& suffix)
{
    // The limit counts UTF-8 bytes, not characters: ".qwg" leaves 255 - 4 = 251 bytes for the
    // base, " 2.qwg" leaves 249. A title of 300 plain letters is thus cut to 251 for its first
    // name and 249 for its second.
    const qsizetype room = maximumNameBytes - suffix.toUtf8().size();
    if (base.toUtf8().size() <= room)
        return base + suffix;
    const QList<qsizetype> boundaries = TextBoundaries::graphemeBoundaries(base);
    qsizetype cut = 0;
    qsizetype bytes = 0;
    for (qsizetype i = 1; i < boundaries.size(); ++i) {
        bytes += QStringView(base).sliced(boundaries[i - 1], boundaries[i] - boundaries[i - 1]).toUtf8().size();
        if (bytes > room)
            break;
        // Moves on only past a whole character that fits, so an accented letter or emoji is never
        // split.
        cut = boundaries[i];
    }
    QString head = base.left(cut);
    // The cut may fall just after a space, which would otherwise stand before the suffix.
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    // The head is empty when not even the first character fits.
    return (head.isEmpty() ? untitled : head) + suffix;
}

// Moves `from` to `to` unless something is there already (errno EEXIST then).
bool renameWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These three errors mean that the kernel or file system lacks the operation. Others, EEXIST
    // among them, go back to the caller with errno untouched, as writeNewScript decides by it
    // whether to try again.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // A file system without the no-replace rename: claim the name exclusively, then move over the
    // empty claim.
    const int claim = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (claim < 0)
        return false;
    ::close(claim);
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    // unlink may change errno, and the caller needs the error of the rename.
    const int saved = errno;
    ::unlink(to.constData());
    errno = saved;
    return false;
}

// Loops because write may take only part of the data or be interrupted by a signal. Empty contents
// go straight to the fsync.
bool writeAll(int fd, const QByteArray& contents)
{
    qsizetype written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + written, size_t(contents.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    // Forces the data to disk before the caller gives the file its final name, so that a crash is
    // less likely to leave a named but incomplete script.
    return ::fsync(fd) == 0;
}

} // namespace

std::expected<QString, LocalLibraryError> LocalDocumentLibrary::ensureLibraryDirectory(const QString& documentsFolder)
{
    const QString documents = documentsFolder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        : documentsFolder;
    if (documents.isEmpty())
        return std::unexpected(LocalLibraryError{LocalLibraryError::Kind::folder, QStringLiteral("Quirewell"),
                                                 QStringLiteral("There is no Documents folder.")});
    const QString folder = QDir(documents).filePath(QStringLiteral("Quirewell"));
    if (auto made = makeFolder(folder); !made)
        return std::unexpected(LocalLibraryError{LocalLibraryError::Kind::folder, folder, made.error()});
    return folder;
}

std::expected<QString, LocalLibraryError> LocalDocumentLibrary::newFilePath(const QString& title,
                                                                            const std::optional<QString>& directory)
{
    // Only finds a name and does not reserve it, so it may be taken by the time the caller uses
    // it.
    QString folder;
    if (directory) {
        folder = *directory;
        if (auto made = makeFolder(folder); !made)
            return std::unexpected(LocalLibraryError{LocalLibraryError::Kind::folder, folder, made.error()});
    } else {
        auto located = ensureLibraryDirectory();
        if (!located)
            return std::unexpected(located.error());
        folder = *located;
    }
    return uniqueDocumentPath(title, folder);
}

QString LocalDocumentLibrary::fileNameBase(const QString& title)
{
    static const QRegularExpression unsafe(QStringLiteral("[/:\\x{0}-\\x{1F}]"));
    QString base = QString(title).replace(unsafe, QStringLiteral("-")).trimmed();
    // A name starting with a dot would be a hidden file, which the library never lists.
    qsizetype start = 0;
    // Dots and spaces are skipped together, because removing one can expose the other: ". .Act
    // 1/2" ends as "Act 1-2".
    while (start < base.size() && (base.at(start) == u'.' || base.at(start).isSpace()))
        ++start;
    base = base.sliced(start);
    return base.isEmpty() ? untitled : base;
}

QString LocalDocumentLibrary::uniqueDocumentPath(const QString& title, const QString& directory)
{
    const QString base = fileNameBase(title);
    const QDir folder(directory);
    QString candidate = folder.filePath(fittedName(base, scriptExtension));
    // The base is fitted anew for each number, since a longer suffix leaves it less room: going
    // from " 9" to " 10" costs one more byte.
    for (int n = 2; isTaken(candidate); ++n)
        candidate = folder.filePath(fittedName(base, QStringLiteral(" %1").arg(n) + scriptExtension));
    return candidate;
}

std::expected<QString, LocalLibraryError>
LocalDocumentLibrary::writeNewScript(const QString& title, const QString& directory, const QByteArray& contents)
{
    const auto failure = [&](const QString& path) {
        return std::unexpected(LocalLibraryError{LocalLibraryError::Kind::write, path, qt_error_string(errno)});
    };
    // Written whole under a hidden name first (the library skips hidden files), then given its name.
    const QByteArray temporary = QFile::encodeName(QDir(directory).filePath(
        QStringLiteral(".quirewell-new-") + QUuid::createUuid().toString(QUuid::WithoutBraces)));
    // The temporary file lies in the target folder, so the later rename stays within one file
    // system. O_EXCL refuses an existing file, and the process's umask narrows the 0666
    // permissions.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return failure(uniqueDocumentPath(title, directory));
    const bool written = writeAll(fd, contents);
    const int writeError = errno;
    // close stands first in the test so that the descriptor is released even after a failed write;
    // a failing close also counts as a failed write.
    if (::close(fd) != 0 || !written) {
        if (!written)
            errno = writeError;
        const auto error = failure(uniqueDocumentPath(title, directory));
        ::unlink(temporary.constData());
        return error;
    }
    // A file that appears under the chosen name meanwhile is never replaced: the next free name is
    // taken instead.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Looked up again on each attempt: if "Pilot.qwg" was taken after the last check, this now
        // gives "Pilot 2.qwg".
        const QString path = uniqueDocumentPath(title, directory);
        if (renameWithoutReplacing(temporary, QFile::encodeName(path)))
            return path;
        // Only a taken name is worth another attempt; any other error ends the loop, and the
        // temporary file is removed.
        if (errno != EEXIST) {
            const auto error = failure(path);
            ::unlink(temporary.constData());
            return error;
        }
    }
    errno = EEXIST;
    const auto error = failure(uniqueDocumentPath(title, directory));
    ::unlink(temporary.constData());
    return error;
}
