/*
 * Parses the text a crashed run left behind and turns it into a report event. read goes through
 * the lines once: key and value lines come first, and after "maps" the rest is taken as memory
 * mappings until "end". Lines it cannot use are skipped, so a damaged one costs only its own
 * value. event then places the stored addresses in the stored mappings, so both must come from the
 * same process run.
 */
#include "reporting/crash/NativePendingCrash.h"

#include <QUuid>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Needs the "0x" prefix: "0x1f" gives 31, while "1f", a bare "0x" and a number wider than 64 bits
// give nothing.
std::optional<quint64> hex(QByteArray text)
{
    if (!text.startsWith("0x"))
        return std::nullopt;
    bool ok = false;
    const quint64 value = text.mid(2).toULongLong(&ok, 16);
    return ok && text.size() > 2 ? std::optional(value) : std::nullopt;
}

std::optional<int> decimal(QByteArray text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

// "start-end perms offset dev inode path" for an executable mapping of a file.
std::optional<NativePendingCrash::Module> module(QByteArray line)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    // The third permission letter must be x and the path must start with a slash, which leaves out
    // data mappings, anonymous memory and names such as "[stack]". "1000-3000 r-xp 1000 08:01 42
    // /opt/x" gives start 0x1000, end 0x3000 and offset 0x1000.
    if (fields.size() < 6 || fields[1].size() != 4 || fields[1][2] != 'x' || !fields[5].startsWith('/'))
        return std::nullopt;
    const qsizetype dash = fields[0].indexOf('-');
    if (dash <= 0)
        return std::nullopt;
    bool okStart = false, okEnd = false, okOffset = false;
    NativePendingCrash::Module m;
    m.start = fields[0].left(dash).toULongLong(&okStart, 16);
    m.end = fields[0].mid(dash + 1).toULongLong(&okEnd, 16);
    m.offset = fields[2].toULongLong(&okOffset, 16);
    if (!okStart || !okEnd || !okOffset || m.end <= m.start)
        return std::nullopt;
    // A path may hold spaces: everything after the inode.
    m.path = QString::fromUtf8(fields.mid(5).join(' '));
    return m;
}

QString signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return u"SIGSEGV"_s;
    case SIGBUS:
        return u"SIGBUS"_s;
    case SIGILL:
        return u"SIGILL"_s;
    case SIGFPE:
        return u"SIGFPE"_s;
    case SIGABRT:
        return u"SIGABRT"_s;
    default:
        return u"signal"_s;
    }
}

} // namespace

std::optional<NativePendingCrash> NativePendingCrash::read(const QByteArray& bytes)
{
    if (bytes.size() > maximumBytes)
        return std::nullopt;
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty() || lines[0] != "QWCRASH 1")
        return std::nullopt;
    NativePendingCrash crash;
    bool hasSignal = false;
    bool inMaps = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i];
        // A missing "end" is no error: the loop then stops at the last line and what was read so
        // far is kept.
        if (line == "end")
            break;
        if (inMaps) {
            if (crash.modules.size() < maximumModules) {
                if (std::optional<Module> m = module(line))
                    crash.modules.append(*m);
            }
            continue;
        }
        if (line == "maps") {
            inMaps = true;
            continue;
        }
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            continue;
        const QByteArray key = line.left(space);
        const QByteArray value = line.mid(space + 1);
        if (key == "signal") {
            // An unreadable number leaves hasSignal as it was, so a report cannot be made with the
            // default signal 0 standing in for a damaged line.
            if (const std::optional<int> s = decimal(value)) {
                crash.signal = *s;
                hasSignal = true;
            }
        } else if (key == "code") {
            crash.code = decimal(value).value_or(0);
        } else if (key == "address") {
            crash.address = hex(value).value_or(0);
        } else if (key == "terminate") {
            crash.terminate = value == "1";
        } else if (key == "thread") {
            // The limit counts bytes, before decoding, not characters.
            crash.thread = QString::fromUtf8(value.left(64));
        } else if (key == "frame" && crash.frames.size() < maximumFrames) {
            if (const std::optional<quint64> address = hex(value))
                crash.frames.append(*address);
        }
    }
    if (!hasSignal)
        return std::nullopt;
    return crash;
}

NativeCrashEvent NativePendingCrash::event(const QString& release, const QString& environment,
                                           const std::optional<QString>& dist, const QDateTime& at) const
{
    NativeCrashEvent event;
    event.eventId = QUuid::createUuid().toString(QUuid::Id128);
    event.timestamp = at;
    event.release = release;
    event.environment = environment;
    event.dist = dist;

    // The end address is exclusive, as in the mapping lines, so adjoining mappings do not both
    // claim an address. A frame outside the mappings keeps its address but gets no package.
    const auto moduleOf = [this](quint64 address) -> const Module* {
        for (const Module& m : modules) {
            if (address >= m.start && address < m.end)
                return &m;
        }
        return nullptr;
    };
    NativeCrashStackTrace trace;
    // The handler writes innermost first; reports list the outermost frame first.
    for (auto it = frames.crbegin(); it != frames.crend(); ++it) {
        NativeCrashFrame frame;
        frame.instructionAddress = *it;
        if (const Module* m = moduleOf(*it))
            frame.package = m->path;
        trace.frames.append(frame);
    }
    NativeCrashException exception;
    exception.type = terminate ? u"std::terminate"_s : signalName(signal);
    exception.value = u"Fatal signal %1 (code %2) at 0x%3"_s.arg(signal).arg(code).arg(address, 0, 16);
    exception.mechanism =
        NativeCrashMechanism{terminate ? u"terminate"_s : u"signalhandler"_s,
                             false,
                             std::nullopt,
                             {},
                             std::nullopt,
                             {{u"signal"_s, signal}, {u"code"_s, code}, {u"name"_s, signalName(signal)}}};
    exception.stacktrace = trace;
    event.exceptions = {exception};
    // The crashed thread carries no stack trace of its own, because the exception already has it.
    event.threads = {NativeCrashThread{0, thread, true, std::nullopt}};
    QSet<QString> seen;
    for (const Module& m : modules) {
        if (seen.contains(m.path))
            continue;
        seen.insert(m.path);
        quint64 end = m.end;
        for (const Module& other : modules) {
            if (other.path == m.path)
                end = qMax(end, other.end);
        }
        // One image per path, though a file may be mapped in several pieces. Its base is where
        // offset 0 of the file would lie, worked out from the first piece listed, and its size
        // runs to the highest end. Pieces 0x5000-0x7000 at offset 0x1000 and 0x8000-0x9000 give
        // base 0x4000 and size 0x5000.
        event.debugImages.append(
            NativeCrashDebugImage{u"elf"_s, m.path, m.start - m.offset, end - (m.start - m.offset)});
    }
    return event;
}
