// Several writers' application instances (tests/support/shared-harness), each in its own process on the
// system clock, all typing into one shared script at the reference service on loopback: each writer types a
// word at the end of a line of its own every `range(1)` ms (the writers in turn, evenly spread over that
// time) until each has typed `range(2)` words. The writers' lines follow a scene heading, or with `range(3)`
// pages the realistic script of that length, whose history every rebuild from the history goes through. Reported:
// - latency_*: from a word's key press in one writer to the first paint of each other writer's window that
//   shows it, every pair of writers together (the 0.3 s seal delay included); both ends stamp with the
//   machine's monotonic clock, the paints through the harness's stamp-words. unpainted: the words some other
//   window had still not painted `SettleMs` after the typing stopped, left out of the latency figures.
// - cpu_*_pct: user and system CPU of each writer's process while the words were typed (/proc/<pid>/stat),
//   as a share of one core: the median writer and the busiest; rss_max_mb the largest resident memory then.
// - rebuilt: log lines, all writers together, that said an edit needed the script rebuilt from its history.
// - typing_s: how long the typing took (range(1) x range(2) ms when every writer keeps its rhythm).

#include "BenchScripts.h"
#include "BenchStatistics.h"
#include "BenchmarkMain.h"

#include "support/ReferenceService.h"
#include "support/SharedHarness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString ScriptId = QStringLiteral("3b8e1f0a-6c2d-4e5f-9a7b-2c3d4e5f6a7b");
const QStringList Names{QStringLiteral("Ada"),  QStringLiteral("Ben"),  QStringLiteral("Cleo"), QStringLiteral("Dev"),
                        QStringLiteral("Edda"), QStringLiteral("Finn"), QStringLiteral("Gus"),  QStringLiteral("Hana")};
// How long the windows get to paint the last words once the typing has stopped.
constexpr int SettleMs = 30'000;
// The log lines of an edit that needed the script rebuilt at older heads.
const QStringList RebuiltLines{QStringLiteral("had no copy at those heads"),
                               QStringLiteral("older than every copy kept")};

qint64 monotonicNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void waitUntil(qint64 monotonicNs)
{
    const qint64 ms = (monotonicNs - monotonicNow()) / 1'000'000;
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(int(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A process's user and system CPU in seconds, and its resident memory in MB; none once it has gone.
struct Usage {
    double cpuSeconds = 0;
    double residentMb = 0;
};
std::optional<Usage> usageOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!stat.open(QIODevice::ReadOnly) || !statm.open(QIODevice::ReadOnly))
        return std::nullopt;
    // After the command name in parentheses: state is field 3, utime 14 and stime 15.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const QList<QByteArray> pages = statm.readAll().split(' ');
    if (fields.size() < 13 || pages.size() < 2)
        return std::nullopt;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return Usage{(fields[11].toDouble() + fields[12].toDouble()) / ticks,
                 pages[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)};
}

struct Writer {
    QString name;
    ReferenceService::Account account;
    std::unique_ptr<SharedHarness> harness;
    qint64 pid = 0;
    int line = 0; // of its own, counted from 1
};

class Room {
public:
    Room(int count, int pages)
    {
        QJsonArray lines;
        if (pages > 0) {
            for (const ScreenplayElement& element : QwBench::realisticScript(pages).elements)
                lines.append(QJsonArray{element.typeName(), element.text()});
        }
        lines.append(QJsonArray{QStringLiteral("scene"), QStringLiteral("INT. WRITERS ROOM - NIGHT")});
        for (int i = 0; i < count; ++i) {
            Writer writer;
            writer.name = Names[i];
            writer.account = m_service.signIn(email(i), writer.name);
            writer.line = int(lines.size()) + 1;
            if (m_service.enrollEncryption(writer.account.token) != 201) {
                problem = QStringLiteral("encryption could not be set up");
                return;
            }
            lines.append(QJsonArray{QStringLiteral("action"), QString(writer.name + QStringLiteral(" types"))});
            m_writers.push_back(std::move(writer));
        }
        const QString script = m_folder.filePath(QStringLiteral("script.json"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(lines).toJson(QJsonDocument::Compact)) < 0) {
            problem = QStringLiteral("the script file could not be written");
            return;
        }
        file.close();
        QStringList sharing{QStringLiteral("--share"), email(0), QStringLiteral("--script"), script};
        for (int i = 1; i < count; ++i)
            sharing += QStringList{QStringLiteral("--invite"), email(i)};
        for (int i = 0; i < count; ++i) {
            Writer& writer = m_writers[i];
            writer.harness = std::make_unique<SharedHarness>(
                m_service.baseUrl(), SharedHarness::Writer{writer.account.token, writer.account.userId}, ScriptId,
                quint32(7 + i), SharedHarness::Clock::system, i == 0 ? sharing : QStringList());
            if (writer.harness->ready() != QStringLiteral("ready")) {
                problem = writer.name + QStringLiteral(": ") + writer.harness->ready();
                return;
            }
        }
        // An invitee's window binds once the first writer's wrap run has sealed the script key to them.
        for (Writer& writer : m_writers) {
            const auto pid = ask(writer, QStringLiteral("pid?"));
            if (!pid || !ask(writer, QStringLiteral("wait bound? => 1"))
                || !ask(writer, QStringLiteral("wait relay? => live"))
                || !ask(writer, QStringLiteral("stamp-words \\bW\\d+N\\d+\\b"))
                || !ask(writer, QStringLiteral("caret %1 %2").arg(writer.line).arg(writer.name.size() + 6)))
                return;
            writer.pid = pid->toLongLong();
        }
    }

    std::vector<Writer>& writers() { return m_writers; }

    // The text after "ok", or none (and `problem` set).
    std::optional<QString> ask(Writer& writer, const QString& command)
    {
        auto answer = writer.harness->ask(command);
        if (!answer && problem.isEmpty())
            problem = writer.name + QStringLiteral(": ") + writer.harness->failed;
        return answer;
    }

    // The words each writer's window has painted, with the stamp of the first paint that showed each.
    QHash<QString, qint64> painted(Writer& writer)
    {
        QHash<QString, qint64> stamps;
        const auto answer = ask(writer, QStringLiteral("words-painted?"));
        for (const QString& pair : answer.value_or(QString()).split(u' ', Qt::SkipEmptyParts))
            stamps.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1).toLongLong());
        return stamps;
    }

    QString problem;

private:
    static QString email(int i) { return Names[i].toLower() + QStringLiteral("@example.com"); }

    QTemporaryDir m_folder;
    ReferenceService m_service;
    std::vector<Writer> m_writers;
};

QString word(int writer, int number)
{
    return QStringLiteral("W%1N%2").arg(writer).arg(number);
}

void writersTypingTogether(benchmark::State& state)
{
    const int count = int(state.range(0));
    const qint64 periodNs = state.range(1) * 1'000'000;
    const int wordsEach = int(state.range(2));
    // Every writer's instance prints the rebuilt lines, and says how often it did.
    qputenv("QT_LOGGING_RULES", "SharedAutomerge.info=true");
    Room room(count, int(state.range(3)));
    if (!room.problem.isEmpty()) {
        state.SkipWithError(room.problem.toStdString().c_str());
        return;
    }
    std::vector<Writer>& writers = room.writers();
    QHash<QString, qint64> pressed;
    std::vector<Usage> before(writers.size());
    std::vector<Usage> after(writers.size());
    double typingSeconds = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < writers.size(); ++i)
            before[i] = usageOf(writers[i].pid).value_or(Usage{});
        const qint64 start = monotonicNow();
        const qint64 slotNs = periodNs / count;
        for (int slot = 0; slot < count * wordsEach && room.problem.isEmpty(); ++slot) {
            waitUntil(start + slot * slotNs);
            const int i = slot % count;
            const QString typed = word(i, slot / count + 1);
            if (const auto stamp = room.ask(writers[i], QStringLiteral("type \\ ") + typed))
                pressed.insert(typed, stamp->toLongLong());
        }
        typingSeconds = double(monotonicNow() - start) / 1e9;
        for (size_t i = 0; i < writers.size(); ++i)
            after[i] = usageOf(writers[i].pid).value_or(Usage{});
        state.SetIterationTime(typingSeconds);
    }
    if (!room.problem.isEmpty()) {
        state.SkipWithError(room.problem.toStdString().c_str());
        return;
    }

    // Every other window paints each word, or the settle time runs out.
    const qsizetype othersWords = qsizetype(count - 1) * count * wordsEach;
    std::vector<QHash<QString, qint64>> paints(writers.size());
    QElapsedTimer settling;
    settling.start();
    while (true) {
        qsizetype shown = 0;
        for (size_t i = 0; i < writers.size(); ++i) {
            paints[i] = room.painted(writers[i]);
            shown += paints[i].size() - wordsEach; // less its own words
        }
        if (shown >= othersWords || settling.elapsed() > SettleMs || !room.problem.isEmpty())
            break;
        waitUntil(monotonicNow() + 500'000'000);
    }
    QList<double> latencies;
    qsizetype unpainted = 0;
    for (size_t i = 0; i < writers.size(); ++i) {
        for (auto typed = pressed.cbegin(); typed != pressed.cend(); ++typed) {
            if (typed.key().startsWith(QStringLiteral("W%1N").arg(i)))
                continue;
            const auto paint = paints[i].constFind(typed.key());
            if (paint == paints[i].cend())
                ++unpainted;
            else
                latencies.append(double(*paint - *typed) / 1e6);
        }
    }
    double rebuilt = 0;
    for (Writer& writer : writers) {
        for (const QString& line : RebuiltLines)
            rebuilt += room.ask(writer, QStringLiteral("said? ") + line).value_or(QString()).toDouble();
    }
    if (latencies.isEmpty()) {
        state.SkipWithError("no word was painted in another window");
        return;
    }
    QList<double> cpu;
    double residentMb = 0;
    for (size_t i = 0; i < writers.size(); ++i) {
        cpu.append(100.0 * (after[i].cpuSeconds - before[i].cpuSeconds) / typingSeconds);
        residentMb = std::max(residentMb, after[i].residentMb);
    }
    state.counters["latency_median_ms"] = QwBench::percentile(latencies, 0.5);
    state.counters["latency_p95_ms"] = QwBench::percentile(latencies, 0.95);
    state.counters["latency_max_ms"] = QwBench::percentile(latencies, 1.0);
    state.counters["unpainted"] = double(unpainted);
    state.counters["cpu_median_pct"] = QwBench::percentile(cpu, 0.5);
    state.counters["cpu_max_pct"] = QwBench::percentile(cpu, 1.0);
    state.counters["rss_max_mb"] = residentMb;
    state.counters["rebuilt"] = rebuilt;
    state.counters["typing_s"] = typingSeconds;
}
// Writers, ms between one writer's words, words each, pages before the writers' lines: 150, 100, 100 and
// 150 s of typing, and up to 30 s each to settle. At a word every 0.25 s the five keep more changes in
// flight between a window's drawing and its next edit than at 0.5 s.
BENCHMARK(writersTypingTogether)
    ->Args({5, 500, 300, 0})
    ->Args({5, 250, 400, 0})
    ->Args({2, 500, 200, 0})
    ->Args({5, 500, 300, 30})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
