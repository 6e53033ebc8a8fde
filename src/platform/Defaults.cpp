#include "platform/Defaults.h"

#include "platform/BoundedFileRead.h"
#include "platform/DefaultsIniFormat.h"
#include "platform/PlatformLog.h"
#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<bool> parseBool(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

std::optional<qint64> parseInt(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok); // C locale, no group separators
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<double> parseDouble(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok); // C locale; also takes "nan", "inf" and "-inf"
    return ok ? std::optional(value) : std::nullopt;
}

QString doubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

// Native Booleans and numbers only appear when someone else wrote through QSettings in this process;
// read them as the file would give them back.
std::optional<QString> scalarText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return doubleText(v.toDouble());
    default:
        return std::nullopt;
    }
}

// What the INI file holds in place of a data value kept in a file of its own. Defaults never writes a map
// otherwise, so the note cannot be mistaken for a value.
const QString valueFileNote = QStringLiteral("valueFile");
constexpr qint64 valueFileLimit = qint64(1) << 30;

// Bytes waiting for the next sync, and files no key points to any more (deleted once the INI file no longer
// names them), by file name. Kept for the whole process, by INI file, because every Defaults on one INI
// file shares QSettings' view of it: the sync of any of them writes the notes of all, so it writes all their
// files first. Held across a whole sync, so no note reaches the disk before its file; taken after m_mutex.
struct PendingValueFile {
    QString key;
    QByteArray bytes;
};
struct IniFileState {
    QHash<QString, PendingValueFile> pending;
    QHash<QString, QString> stale; // file name → the key it was kept for
    // Changes made through any Defaults on the file, and how many of them the file holds.
    quint64 changes = 0;
    quint64 keptThrough = 0;
};
QMutex iniFilesMutex;
QHash<QString, IniFileState> iniFiles;

bool isValueFileName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'.'))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'%'
            || c == u'.' || c == u'_' || c == u'-';
    });
}

} // namespace

namespace {

QString configurationFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

std::unique_ptr<QSettings> userSettings()
{
    return std::make_unique<QSettings>(DefaultsIniFormat::format(), QSettings::UserScope,
                                       QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

} // namespace

Defaults& Defaults::standard()
{
    static Defaults* const instance = [] {
        auto* defaults = new Defaults(userSettings(), nullptr);
        defaults->m_configurationFolder = configurationFolder();
        // Its pending writes go out through the main thread's event loop, wherever it was first used.
        if (QCoreApplication* app = QCoreApplication::instance(); app && defaults->thread() != app->thread()) {
            defaults->m_settings->moveToThread(app->thread());
            defaults->moveToThread(app->thread());
        }
        // Writes made just before quitting would otherwise wait for an event loop that never turns.
        qAddPostRoutine([] { standard().sync(); });
        return defaults;
    }();
    instance->follow(configurationFolder());
    return *instance;
}

void Defaults::follow(const QString& folder)
{
    bool told = false;
    {
        QMutexLocker lock(&m_mutex);
        if (folder == m_configurationFolder)
            return;
        // Nothing written to the old folder is left behind unwritten, nor written into the new one.
        syncFile();
        m_settings->removeEventFilter(this);
        m_settings.release()->deleteLater();
        // QSettings keeps the user's folder it found first for the rest of the process.
        QSettings::setPath(DefaultsIniFormat::format(), QSettings::UserScope, folder);
        m_settings = userSettings();
        if (m_settings->thread() != thread())
            m_settings->moveToThread(thread());
        m_settings->installEventFilter(this);
        m_configurationFolder = folder;
        m_syncPosted = false;
        told = m_unsavedReason.has_value();
        m_unsavedReason.reset();
        keepPrivate();
    }
    if (told) {
        QMetaObject::invokeMethod(this, [this] {
            m_retry->stop();
            m_retryDelay = 0;
        });
        Q_EMIT unsavedReasonChanged();
    }
}

Defaults::Defaults(const QString& iniPath, QObject* parent)
    : Defaults(std::make_unique<QSettings>(iniPath, DefaultsIniFormat::format()), parent)
{}

Defaults::Defaults(std::unique_ptr<QSettings> settings, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &Defaults::sync);
    // QSettings writes itself out at the next turn of its thread's event loop; that write is taken
    // here so that it runs under the same lock as writes coming from other threads.
    m_settings->installEventFilter(this);
    keepPrivate();
}

void Defaults::keepPrivate() const
{
    // The file lists the writer's recent scripts among other things. QSettings writes a new file and
    // renames it over the old one, so the file's mode is checked again after every write.
    if (auto made = ensurePrivateFile(m_settings->fileName()); !made)
        qCWarning(lcPlatform) << "could not make the defaults file private:" << made.error().message();
}

bool Defaults::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_settings.get() && event->type() == QEvent::UpdateRequest) {
        sync();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

Defaults::~Defaults()
{
    sync();
}

QString Defaults::fileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->fileName();
}

bool Defaults::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

std::optional<QVariant> Defaults::stored(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    if (!m_settings->contains(key))
        return std::nullopt;
    return m_settings->value(key);
}

std::optional<bool> Defaults::boolValue(const QString& key) const
{
    const auto v = stored(key);
    if (!v)
        return std::nullopt;
    if (v->typeId() == QMetaType::Bool)
        return v->toBool();
    return isText(*v) ? parseBool(v->toString()) : std::nullopt;
}

std::optional<qint64> Defaults::intValue(const QString& key) const
{
    const auto v = stored(key);
    if (!v)
        return std::nullopt;
    const auto text = v->typeId() == QMetaType::Bool ? std::nullopt : scalarText(*v);
    return text ? parseInt(*text) : std::nullopt;
}

std::optional<double> Defaults::doubleValue(const QString& key) const
{
    const auto v = stored(key);
    if (!v)
        return std::nullopt;
    const auto text = v->typeId() == QMetaType::Bool ? std::nullopt : scalarText(*v);
    return text ? parseDouble(*text) : std::nullopt;
}

std::optional<QString> Defaults::stringValue(const QString& key) const
{
    const auto v = stored(key);
    return v ? scalarText(*v) : std::nullopt;
}

std::optional<QStringList> Defaults::stringListValue(const QString& key) const
{
    const auto v = stored(key);
    if (!v)
        return std::nullopt;
    switch (v->typeId()) {
    case QMetaType::QStringList:
        return v->toStringList();
    case QMetaType::QString:
        return QStringList{v->toString()};
    case QMetaType::UnknownType:
        return QStringList{}; // how the file keeps an empty list
    case QMetaType::QVariantList: {
        QStringList list;
        for (const QVariant& item : v->toList()) {
            if (!isText(item))
                return std::nullopt;
            list.append(item.toString());
        }
        return list;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> Defaults::dataValue(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant v = m_settings->value(key);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    const std::optional<QString> name = valueFileOf(v);
    if (!name)
        return std::nullopt;
    {
        QMutexLocker files(&iniFilesMutex);
        const auto& pending = iniFiles[valueFilesKey()].pending;
        if (auto found = pending.constFind(*name); found != pending.constEnd())
            return found->bytes;
    }
    auto read = readBoundedFile(valueFilePath(*name), valueFileLimit);
    if (!read) {
        qCWarning(lcPlatform) << "could not read the defaults value" << key << "from its file:" << read.error().detail;
        return std::nullopt;
    }
    return *std::move(read);
}

QString Defaults::valueFileName(const QString& key) const
{
    // Letters, digits, "-", "." and "_" as they are, everything else percent-encoded; a leading "." too,
    // so that no name is hidden, "." or "..".
    QByteArray name = key.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral("~"));
    if (name.startsWith('.'))
        name.replace(0, 1, "%2E");
    return name.size() > 200 ? QString() : QString::fromLatin1(name);
}

QString Defaults::valueFilePath(const QString& name) const
{
    return m_settings->fileName() + QStringLiteral(".values/") + name;
}

QString Defaults::valueFilesKey() const
{
    return QFileInfo(m_settings->fileName()).absoluteFilePath();
}

std::optional<QString> Defaults::valueFileOf(const QVariant& stored) const
{
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant name = stored.toMap().value(valueFileNote);
    if (name.typeId() != QMetaType::QString || !isValueFileName(name.toString()))
        return std::nullopt;
    return name.toString();
}

// Under m_mutex: `key` is about to hold something else or nothing.
void Defaults::releaseValueFile(const QString& key)
{
    if (!m_settings->contains(key))
        return;
    if (const std::optional<QString> name = valueFileOf(m_settings->value(key))) {
        QMutexLocker files(&iniFilesMutex);
        IniFileState& state = iniFiles[valueFilesKey()];
        state.pending.remove(*name);
        state.stale.insert(*name, key);
    }
}

// Under m_mutex and iniFilesMutex.
void Defaults::writeValueFiles()
{
    IniFileState& state = iniFiles[valueFilesKey()];
    for (auto it = state.pending.cbegin(); it != state.pending.cend(); ++it) {
        if (auto written = writePrivateFile(valueFilePath(it.key()), it->bytes); !written) {
            // Kept in the INI file instead, as small values are: the value is never left unwritten.
            qCWarning(lcPlatform) << "could not write a defaults value to its file:" << written.error().message();
            m_settings->setValue(it->key, it->bytes);
            state.stale.insert(it.key(), it->key);
        }
    }
    state.pending.clear();
}

// Under m_mutex and iniFilesMutex, once the INI file is written.
void Defaults::deleteStaleValueFiles()
{
    IniFileState& state = iniFiles[valueFilesKey()];
    for (auto it = state.stale.cbegin(); it != state.stale.cend(); ++it) {
        // Another process sharing the file may have pointed the key at it again.
        if (m_settings->contains(it.value()) && valueFileOf(m_settings->value(it.value())) == it.key())
            continue;
        if (const QString path = valueFilePath(it.key()); QFile::exists(path) && !QFile::remove(path))
            qCWarning(lcPlatform) << "could not delete a defaults value file no key uses:" << path;
    }
    state.stale.clear();
}

void Defaults::write(const QString& key, const QVariant& value)
{
    {
        QMutexLocker lock(&m_mutex);
        releaseValueFile(key);
        m_settings->setValue(key, value);
        countChange();
    }
    Q_EMIT valueChanged(key);
}

void Defaults::setBool(const QString& key, bool value)
{
    write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void Defaults::setInt(const QString& key, qint64 value)
{
    write(key, QString::number(value));
}

void Defaults::setDouble(const QString& key, double value)
{
    write(key, doubleText(value));
}

void Defaults::setString(const QString& key, const QString& value)
{
    write(key, value);
}

void Defaults::setStringList(const QString& key, const QStringList& value)
{
    write(key, value);
}

void Defaults::setData(const QString& key, const QByteArray& value)
{
    const QString name = value.size() >= ownFileBytes ? valueFileName(key) : QString();
    if (name.isEmpty()) {
        write(key, value);
        return;
    }
    bool postSync = false;
    {
        QMutexLocker lock(&m_mutex);
        QMutexLocker files(&iniFilesMutex);
        IniFileState& state = iniFiles[valueFilesKey()];
        ++state.changes;
        state.pending.insert(name, {key, value});
        state.stale.remove(name);
        if (!m_settings->contains(key) || valueFileOf(m_settings->value(key)) != name) {
            m_settings->setValue(key, QVariantMap{{valueFileNote, name}}); // QSettings asks for its own write
        } else if (!m_syncPosted) {
            // The INI file already names the file: only the file waits to be written.
            m_syncPosted = true;
            postSync = true;
        }
    }
    if (postSync)
        QCoreApplication::postEvent(m_settings.get(), new QEvent(QEvent::UpdateRequest));
    Q_EMIT valueChanged(key);
}

void Defaults::remove(const QString& key)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_settings->contains(key))
            return;
        releaseValueFile(key);
        m_settings->remove(key);
        countChange();
    }
    Q_EMIT valueChanged(key);
}

// Under m_mutex.
void Defaults::countChange()
{
    QMutexLocker files(&iniFilesMutex);
    ++iniFiles[valueFilesKey()].changes;
}

void Defaults::sync()
{
    std::optional<FileWriteFailure> failure;
    bool told = false;
    {
        QMutexLocker lock(&m_mutex);
        m_syncPosted = false;
        failure = syncFile();
        keepPrivate();
        told = failure.has_value() != m_unsavedReason.has_value()
            || (failure && failure->refusal != m_unsavedReason->refusal);
        m_unsavedReason = failure;
    }
    if (failure)
        retryLater();
    else if (told)
        QMetaObject::invokeMethod(this, [this] {
            m_retry->stop();
            m_retryDelay = 0;
        });
    if (told)
        Q_EMIT unsavedReasonChanged();
}

// Under m_mutex: writes what waits and says why the file does not hold it, if it does not.
std::optional<FileWriteFailure> Defaults::syncFile()
{
    QMutexLocker files(&iniFilesMutex);
    IniFileState& state = iniFiles[valueFilesKey()];
    // Value files first: the INI file never names a file before its bytes are written whole.
    writeValueFiles();
    const quint64 asked = state.changes;
    DefaultsIniFormat::takeLastWrite();
    m_settings->sync();
    const std::optional<DefaultsIniFormat::Write> written = DefaultsIniFormat::takeLastWrite();

    std::optional<FileWriteFailure> failure;
    if (written && written->error != 0) {
        failure = FileWriteFailure{FileWriteFailure::refusalOf(written->error), m_settings->fileName(),
                                   qt_error_string(written->error)};
    } else if (written) {
        // Every byte reached the temporary file; the file is that one only if the rename went through.
        struct stat now {};
        const bool renamed = ::stat(QFile::encodeName(m_settings->fileName()).constData(), &now) == 0
            && now.st_dev == written->device && now.st_ino == written->inode;
        if (renamed)
            state.keptThrough = asked;
        else
            failure = failureWithoutWrite();
    } else if (state.keptThrough < asked) {
        // Changes wait, yet nothing was written: QSettings could not open, lock or create the file.
        failure = failureWithoutWrite();
    }
    if (failure) {
        qCWarning(lcPlatform) << "could not write the defaults file" << failure->path << failure->reason;
        return failure;
    }
    deleteStaleValueFiles();
    return std::nullopt;
}

// Why the file could not be written when the write itself says nothing (QSettings could not open, lock or
// create it): the same text written beside it, in a file of its own, meets what the file met.
FileWriteFailure Defaults::failureWithoutWrite() const
{
    const QString path = m_settings->fileName();
    const QByteArray file = QFile::encodeName(path);
    int error = 0;
    if (::access(file.constData(), F_OK) == 0 && ::access(file.constData(), W_OK) != 0) {
        error = errno;
    } else {
        QSettings::SettingsMap map;
        for (const QString& key : m_settings->allKeys())
            map.insert(key, m_settings->value(key));
        QByteArray probe = QFile::encodeName(QFileInfo(path).absolutePath()) + "/."
            + QFile::encodeName(QFileInfo(path).fileName()) + ".probe-XXXXXX";
        const int fd = ::mkstemp(probe.data());
        if (fd < 0) {
            error = errno;
        } else {
            error = writeAndSync(fd, DefaultsIniFormat::written(map));
            ::close(fd);
            ::unlink(probe.constData());
        }
    }
    if (error == 0)
        return FileWriteFailure{DiskRefusal::Other, path, QStringLiteral("QSettings could not write the file")};
    return FileWriteFailure{FileWriteFailure::refusalOf(error), path, qt_error_string(error)};
}

void Defaults::retryLater()
{
    // On this object's thread, whichever thread synced.
    QMetaObject::invokeMethod(this, [this] {
        m_retryDelay = m_retryDelay == 0 ? 2'000 : std::min(m_retryDelay * 2, 60'000);
        m_retry->start(m_retryDelay);
    });
}

std::optional<FileWriteFailure> Defaults::unsavedReason() const
{
    QMutexLocker lock(&m_mutex);
    return m_unsavedReason;
}
