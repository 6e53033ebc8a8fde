/*
 * The service's listing drives the full copy: write works out the folder names, makes one dated
 * folder, then fetches and writes the plaintext scripts one at a time. The first call or write
 * that fails ends the run and leaves the files already written in place. keep saves a single
 * script without asking the service, trying its folders in turn. Both send a name through filename
 * and then unique, so a second script with the same title gets its own file.
 */
#include "service/encryption/NativeCloudOlderScriptsCopy.h"

#include "crypto/documents/NativeSealedFolderName.h"
#include "model/AtomicFileWrite.h"
#include "platform/JsonReader.h"
#include "platform/PrivateFiles.h"
#include "service/encryption/NativeMigrationAPI.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace {

const QString scriptExtension = u"qwg"_s;

bool isReserved(QChar c)
{
    static const QString reserved = u"/\\:*?\"<>|"_s;
    // Tabs and line breaks are control characters too, but white space: they collapse into one space.
    return reserved.contains(c) || (c.category() == QChar::Other_Control && !c.isSpace());
}

// The first characters of `name` that fit both limits, never splitting a character.
QString cut(const QString& name)
{
    // Boundaries are grapheme clusters, so a letter with its combining accents is kept or dropped
    // whole. A hundred characters of three UTF-8 bytes each would take 300 bytes, so the loop
    // stops after 80 of them, at exactly 240.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, name);
    qsizetype end = 0;
    int characters = 0;
    qsizetype bytes = 0;
    for (qsizetype next = boundaries.toNextBoundary(); next != -1; next = boundaries.toNextBoundary()) {
        const qsizetype added = name.mid(end, next - end).toUtf8().size();
        if (characters == NativeCloudOlderScriptsCopy::maxNameCharacters
            || bytes + added > NativeCloudOlderScriptsCopy::maxNameBytes)
            break;
        bytes += added;
        ++characters;
        end = next;
    }
    return name.left(end);
}

// Bytes that are not JSON, a script that is no object and a missing or non-text title all give
// nothing, so the title cannot stop a script from being written.
std::optional<QString> titleOf(const QByteArray& json)
{
    const auto parsed = JsonReader::read(json);
    const JSONObject* script = parsed ? parsed->as<JSONObject>() : nullptr;
    const JSONValue meta = script ? script->value(u"meta"_s) : JSONValue();
    const JSONValue title = meta.is<JSONObject>() ? meta.as<JSONObject>()->value(u"title"_s) : JSONValue();
    if (!title.is<QString>())
        return std::nullopt;
    return *title.as<QString>();
}

NativeAnyError folderFailed(const QString& path)
{
    return NativeAnyError(ScreenplayDocumentError::writeFailed(path, u"The folder could not be made."_s));
}

} // namespace

QString NativeCloudOlderScriptsCopy::folderName(const QDateTime& now)
{
    return u"Quirewell older scripts "_s + QLocale::c().toString(now.toLocalTime().date(), u"yyyy-MM-dd"_s);
}

QString NativeCloudOlderScriptsCopy::filename(const QString& name, const QString& fallback)
{
    // "..Act 1/2:  Night.." turns into "Act 1-2- Night": reserved characters first, then white
    // space, then the outer dots. A name made only of dots or spaces ends up empty and takes the
    // fallback, which is returned as it stands, neither sanitised nor cut.
    QString replaced = name;
    for (QChar& c : replaced) {
        if (isReserved(c))
            c = u'-';
    }
    QString joined = replaced.simplified();
    qsizetype first = 0;
    qsizetype last = joined.size();
    while (first < last && joined[first] == u'.')
        ++first;
    while (last > first && joined[last - 1] == u'.')
        --last;
    joined = joined.mid(first, last - first);
    if (joined.isEmpty())
        return fallback;
    return cut(joined);
}

QString NativeCloudOlderScriptsCopy::unique(const QString& path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    // Only the last suffix is split off, so a taken "Act 1.5.qwg" is followed by "Act 1.5 2.qwg".
    // A name without a dot just gets the number.
    const QString stem = info.completeBaseName();
    const QString extension = info.suffix();
    for (quint64 n = 2;; ++n) {
        QString name = stem + u' ' + QString::number(n);
        if (!extension.isEmpty())
            name += u'.' + extension;
        const QString candidate = info.dir().filePath(name);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QUrl NativeCloudOlderScriptsCopy::keptFallback() const
{
    return QUrl::fromLocalFile(QDir(applicationDataFolder()).filePath(u"Kept Scripts"_s));
}

std::optional<QUrl> NativeCloudOlderScriptsCopy::keep(const QByteArray& bytes, const QString& title,
                                                      const std::optional<QUrl>& in, const QUrl& fallback)
{
    struct Candidate {
        QString folder;
        // The fallback lies in the application's data folder, whose folders and files are private.
        bool isPrivate;
    };
    // A URL that is not a local file gives an empty path and is left out, as is a Downloads folder
    // the system does not name. A candidate whose folder or file cannot be written gives way to
    // the next.
    QList<Candidate> candidates;
    const QString primary = in ? in->toLocalFile() : QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!primary.isEmpty())
        candidates.append({primary, false});
    if (!fallback.toLocalFile().isEmpty())
        candidates.append({fallback.toLocalFile(), true});
    const QString name = filename(title, u"Untitled Screenplay"_s) + u'.' + scriptExtension;
    for (const Candidate& candidate : candidates) {
        const bool made =
            candidate.isPrivate ? ensurePrivateFolder(candidate.folder).has_value() : QDir().mkpath(candidate.folder);
        if (!made)
            continue;
        const QString file = unique(QDir(candidate.folder).filePath(name));
        const bool written = candidate.isPrivate ? writePrivateFile(file, bytes).has_value()
                                                 : writeFileAtomically(file, bytes).has_value();
        if (written)
            return QUrl::fromLocalFile(file);
    }
    return std::nullopt;
}

QCoro::Task<std::expected<NativeOlderScriptsCopy::Result, NativeAnyError>>
NativeCloudOlderScriptsCopy::write(QUrl into, std::shared_ptr<const E2EEAccountKey> account, QString userId,
                                   std::shared_ptr<NativeMigrationAPI> api, QString token, QDateTime now)
{
    auto library = co_await api->migrationLibrary(token);
    if (!library)
        co_return std::unexpected(std::move(library.error()));

    // Sealed names need the account key. Without it, or when a name does not open, the folder
    // stays out of this map and its scripts go straight into the dated folder.
    QHash<QString, QString> folderNames;
    for (const NativeMigrationLibrary::Folder& folder : library->folders) {
        if (!folder.encrypted) {
            folderNames.insert(folder.id, folder.name);
        } else if (folder.nameCt && account) {
            if (auto name = NativeSealedFolderName::open(*folder.nameCt, folder.id, *account, userId))
                folderNames.insert(folder.id, *name);
        }
    }

    // Made only once the listing is in hand, so a failed listing leaves no empty folder behind. A
    // second copy on the same day gets " 2" after its name.
    const QString dated = unique(QDir(into.toLocalFile()).filePath(folderName(now)));
    if (!QDir().mkpath(dated))
        co_return std::unexpected(folderFailed(dated));

    int count = 0;
    for (const NativeMigrationLibrary::Document& document : library->documents) {
        if (document.encrypted)
            continue;
        auto fetched = co_await api->plaintextDocument(document.id, token);
        if (!fetched)
            co_return std::unexpected(std::move(fetched.error()));
        // The script was deleted or sealed after the listing was taken, so it is passed over and
        // not counted.
        if (!*fetched)
            continue;
        QString target = dated;
        if (document.folderId && folderNames.contains(*document.folderId)) {
            // Cloud folders whose names sanitise alike share one folder here, since mkpath accepts
            // one that exists; unique then keeps their scripts apart.
            target = QDir(dated).filePath(filename(folderNames.value(*document.folderId), u"Folder"_s));
            if (!QDir().mkpath(target))
                co_return std::unexpected(folderFailed(target));
        }
        const QString name = filename(titleOf((*fetched)->json).value_or(QString()), u"Untitled Screenplay"_s);
        const QString file = unique(QDir(target).filePath(name + u'.' + scriptExtension));
        auto written = writeFileAtomically(file, (*fetched)->json);
        if (!written)
            co_return std::unexpected(NativeAnyError(written.error()));
        ++count;
    }
    co_return Result{count, QUrl::fromLocalFile(dated)};
}
