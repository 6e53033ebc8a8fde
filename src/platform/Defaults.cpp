#include "platform/Defaults.h"

#include "platform/PlatformLog.h"
#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QSettings>
#include <QVariant>

#include <cmath>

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

} // namespace

Defaults& Defaults::standard()
{
    static Defaults* const instance = [] {
        auto* defaults = new Defaults(std::make_unique<QSettings>(
            QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
            QCoreApplication::applicationName()), nullptr);
        // Its pending writes go out through the main thread's event loop, wherever it was first used.
        if (QCoreApplication* app = QCoreApplication::instance(); app && defaults->thread() != app->thread()) {
            defaults->m_settings->moveToThread(app->thread());
            defaults->moveToThread(app->thread());
        }
        // Writes made just before quitting would otherwise wait for an event loop that never turns.
        qAddPostRoutine([] { standard().sync(); });
        return defaults;
    }();
    return *instance;
}

Defaults::Defaults(const QString& iniPath, QObject* parent)
    : Defaults(std::make_unique<QSettings>(iniPath, QSettings::IniFormat), parent)
{
}

Defaults::Defaults(std::unique_ptr<QSettings> settings, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
{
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
    const auto v = stored(key);
    if (!v || v->typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v->toByteArray();
}

void Defaults::write(const QString& key, const QVariant& value)
{
    {
        QMutexLocker lock(&m_mutex);
        m_settings->setValue(key, value);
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
    write(key, value);
}

void Defaults::remove(const QString& key)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_settings->contains(key))
            return;
        m_settings->remove(key);
    }
    Q_EMIT valueChanged(key);
}

void Defaults::sync()
{
    QMutexLocker lock(&m_mutex);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        qCWarning(lcPlatform) << "could not write the defaults file" << m_settings->fileName();
    keepPrivate();
}
