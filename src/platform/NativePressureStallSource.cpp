#include "platform/NativePressureStallSource.h"

#include "platform/PlatformLog.h"

#include <QFile>
#include <QList>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr int pollInterval = 5000;    // ms, without a trigger
constexpr int recheckInterval = 2000; // ms, after a trigger, until the level is normal again
// 200 ms of stalls in a two-second window: a tenth, as the warning share. Unprivileged processes may only
// arm windows of whole multiples of two seconds.
constexpr char trigger[] = "some 200000 2000000";

// The avg10 number of the line that starts with `kind`; none when there is no such line or it is malformed.
std::optional<double> averageOf(QByteArrayView contents, QByteArrayView kind)
{
    for (const QByteArray& line : contents.toByteArray().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.isEmpty() || fields.first() != kind)
            continue;
        for (const QByteArray& field : fields) {
            if (!field.startsWith("avg10="))
                continue;
            bool ok = false;
            const double value = field.sliced(6).toDouble(&ok);
            if (!ok || !std::isfinite(value) || value < 0 || value > 100)
                return std::nullopt;
            return value;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool onProcFileSystem(const QString& path)
{
    struct statfs info {};
    return ::statfs(QFile::encodeName(path).constData(), &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

} // namespace

NativePressureStallSource::NativePressureStallSource(QString path, QObject* parent)
    : NativeMemoryPressureSource(parent)
    , m_path(std::move(path))
{}

NativePressureStallSource::~NativePressureStallSource()
{
    stop();
}

std::optional<NativeMemoryPressureLevel> NativePressureStallSource::level(QByteArrayView contents)
{
    const std::optional<double> some = averageOf(contents, "some");
    if (!some)
        return std::nullopt;
    const double full = averageOf(contents, "full").value_or(0);
    if (full >= criticalShare)
        return NativeMemoryPressureLevel::critical;
    if (*some >= warningShare)
        return NativeMemoryPressureLevel::warning;
    return NativeMemoryPressureLevel::normal;
}

void NativePressureStallSource::start()
{
    if (m_watching)
        return;
    if (!QFile::exists(m_path)) {
        qCInfo(lcPlatform) << "no pressure stall information at" << m_path << "- memory pressure stays normal";
        return;
    }
    m_watching = true;
    m_level = NativeMemoryPressureLevel::normal;
    m_timer = std::make_unique<QTimer>();
    connect(m_timer.get(), &QTimer::timeout, this, [this] { read(false); });
    armTrigger();
    if (!usesTrigger())
        m_timer->start(pollInterval);
    read(false);
}

void NativePressureStallSource::stop()
{
    m_watching = false;
    m_notifier.reset();
    m_timer.reset();
    if (m_triggerFd >= 0) {
        ::close(m_triggerFd);
        m_triggerFd = -1;
    }
}

void NativePressureStallSource::armTrigger()
{
    // Only the kernel's own file takes a trigger; anything else is only ever read.
    if (!onProcFileSystem(m_path))
        return;
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        qCInfo(lcPlatform) << "memory pressure is read every" << pollInterval << "ms:" << std::strerror(errno);
        return;
    }
    if (::write(fd, trigger, sizeof trigger) < 0) {
        qCInfo(lcPlatform) << "memory pressure is read every" << pollInterval << "ms:" << std::strerror(errno);
        ::close(fd);
        return;
    }
    m_triggerFd = fd;
    // The kernel reports a trigger as priority data.
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Exception);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { triggered(); });
}

void NativePressureStallSource::triggered()
{
    read(true);
    if (m_watching && m_timer && !m_timer->isActive())
        m_timer->start(recheckInterval);
}

void NativePressureStallSource::read(bool triggeredNow)
{
    if (!m_watching)
        return;
    QFile file(m_path);
    std::optional<NativeMemoryPressureLevel> now;
    if (file.open(QIODevice::ReadOnly))
        now = level(file.read(4096));
    if (!now) {
        qCDebug(lcPlatform) << "unreadable pressure stall information at" << m_path;
        return;
    }
    // The kernel saw stalls past the warning share even if the ten-second average has not caught up yet.
    if (triggeredNow && *now == NativeMemoryPressureLevel::normal)
        now = NativeMemoryPressureLevel::warning;
    publish(*now);
    // With a trigger the file is read again only until the pressure is gone.
    if (usesTrigger() && *now == NativeMemoryPressureLevel::normal && m_timer)
        m_timer->stop();
}

void NativePressureStallSource::publish(NativeMemoryPressureLevel level)
{
    if (level == m_level)
        return;
    m_level = level;
    Q_EMIT levelChanged(level);
}
