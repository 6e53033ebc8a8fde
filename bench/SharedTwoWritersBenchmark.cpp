// Two writers' application instances (tests/support/shared-harness) on loopback with the reference
// service, each on the system clock: how long a lone key press in one takes to be painted in the other's
// window, and a caret move to be painted on the other's presence overlay. Both instances stamp with the
// machine's monotonic clock (the input as it is given, the paint as it begins); medians are reported.
// The key press includes the engine's 0.3 s seal delay, which beyond_seal_median_ms leaves out.

#include "BenchScripts.h"
#include "BenchStatistics.h"
#include "BenchmarkMain.h"

#include "support/ReferenceService.h"
#include "support/SharedHarness.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

const QString ScriptId = QStringLiteral("7d1c3b5a-9e2f-4a6b-8c0d-1e2f3a4b5c6d");

// Lets the instances fall quiet, so that the next input is a lone one.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Writers {
    ReferenceService service;
    ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.com"), QStringLiteral("Ada"));
    ReferenceService::Account ben = service.signIn(QStringLiteral("ben@example.com"), QStringLiteral("Ben"));
    std::unique_ptr<SharedHarness> adas;
    std::unique_ptr<SharedHarness> bens;
    QString problem;

    // `script`: a file of the lines Ada shares ([type, text] pairs), or none for the harness's own three.
    explicit Writers(const QString& script = QString())
    {
        for (const ReferenceService::Account* account : {&ada, &ben}) {
            if (service.enrollEncryption(account->token) != 201) {
                problem = QStringLiteral("encryption could not be set up");
                return;
            }
        }
        adas = std::make_unique<SharedHarness>(
            service.baseUrl(), SharedHarness::Writer{ada.token, ada.userId}, ScriptId, 7, SharedHarness::Clock::system,
            QStringList{QStringLiteral("--share"), QStringLiteral("ada@example.com"), QStringLiteral("--invite"),
                        QStringLiteral("ben@example.com")}
                + (script.isEmpty() ? QStringList() : QStringList{QStringLiteral("--script"), script}));
        if (adas->ready() != QStringLiteral("ready")) {
            problem = adas->ready();
            return;
        }
        bens = std::make_unique<SharedHarness>(service.baseUrl(), SharedHarness::Writer{ben.token, ben.userId},
                                               ScriptId, 7, SharedHarness::Clock::system);
        if (bens->ready() != QStringLiteral("ready")) {
            problem = bens->ready();
            return;
        }
        // Ben's window binds once Ada's wrap run has sealed the script key to him.
        if (!bens->ask(QStringLiteral("wait bound? => 1"))) {
            problem = bens->failed;
            return;
        }
        for (SharedHarness* writer : {adas.get(), bens.get()}) {
            if (!writer->ask(QStringLiteral("wait relay? => live"))) {
                problem = writer->failed;
                return;
            }
        }
    }

    // The answer as a number of nanoseconds; none (and `problem` set) on a failure.
    std::optional<qint64> stamp(SharedHarness& writer, const QString& command)
    {
        const auto answer = writer.ask(command);
        if (!answer) {
            problem = writer.failed;
            return std::nullopt;
        }
        return answer->toLongLong();
    }
    bool ok(SharedHarness& writer, const QString& command)
    {
        if (writer.ask(command))
            return true;
        problem = writer.failed;
        return false;
    }
};

void report(benchmark::State& state, const QList<double>& samples)
{
    state.counters["median_ms"] = QwBench::percentile(samples, 0.5);
    state.counters["p95_ms"] = QwBench::percentile(samples, 0.95);
    state.counters["max_ms"] = QwBench::percentile(samples, 1.0);
}

void keyPressToPaintInTheOther(benchmark::State& state)
{
    Writers writers;
    if (!writers.problem.isEmpty() || !writers.ok(*writers.adas, QStringLiteral("caret 3 27"))) {
        state.SkipWithError(writers.problem.toStdString().c_str());
        return;
    }
    QString typed;
    QList<double> samples;
    for (auto _ : state) {
        // Digits: the editor capitalises a letter that starts a sentence.
        const QChar key(u'0' + char16_t(samples.size() % 10));
        typed.append(key);
        if (!writers.ok(*writers.bens, QStringLiteral("expect-paint text again.") + typed))
            break;
        const auto pressed = writers.stamp(*writers.adas, QStringLiteral("type ") + key);
        const auto painted = pressed ? writers.stamp(*writers.bens, QStringLiteral("painted")) : std::nullopt;
        if (!painted) {
            writers.problem += QStringLiteral(" / ") + writers.bens->send(QStringLiteral("view?"))
                + writers.adas->send(QStringLiteral("view?"));
            break;
        }
        const double ms = double(*painted - *pressed) / 1e6;
        state.SetIterationTime(ms / 1000);
        samples.append(ms);
        if (!writers.ok(*writers.adas, QStringLiteral("wait busy? => 0 0 0")))
            break;
        pause(150);
    }
    if (!writers.problem.isEmpty()) {
        state.SkipWithError(writers.problem.toStdString().c_str());
        return;
    }
    report(state, samples);
    state.counters["beyond_seal_median_ms"] = QwBench::percentile(samples, 0.5) - 300;
}
BENCHMARK(keyPressToPaintInTheOther)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// A new line in the middle of the realistic script of `range(0)` pages: Ada pastes a line break and a
// word (one edit that adds one line, as a Return does), and Ben's window paints the new line.
void newLineInALongScriptToPaintInTheOther(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("script.json"));
    QJsonArray lines;
    const QuirewellDocumentModel model = QwBench::realisticScript(int(state.range(0)));
    for (const ScreenplayElement& element : model.elements)
        lines.append(QJsonArray{element.typeName(), element.text()});
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(lines).toJson(QJsonDocument::Compact)) < 0) {
        state.SkipWithError("the script file could not be written");
        return;
    }
    file.close();
    Writers writers(script);
    const QString middle = QString::number(model.elements.size() / 2);
    if (!writers.problem.isEmpty()
        || !writers.ok(*writers.adas, QStringLiteral("caret ") + middle + QStringLiteral(" 0"))) {
        state.SkipWithError(writers.problem.toStdString().c_str());
        return;
    }
    QList<double> samples;
    for (auto _ : state) {
        const QString word = QStringLiteral("Q%1Q").arg(samples.size());
        if (!writers.ok(*writers.bens, QStringLiteral("expect-paint text ") + word))
            break;
        const auto pressed = writers.stamp(*writers.adas, QStringLiteral("paste \\n") + word);
        const auto painted = pressed ? writers.stamp(*writers.bens, QStringLiteral("painted")) : std::nullopt;
        if (!painted)
            break;
        const double ms = double(*painted - *pressed) / 1e6;
        state.SetIterationTime(ms / 1000);
        samples.append(ms);
        if (!writers.ok(*writers.adas, QStringLiteral("wait busy? => 0 0 0")))
            break;
        pause(150);
    }
    if (!writers.problem.isEmpty()) {
        state.SkipWithError(writers.problem.toStdString().c_str());
        return;
    }
    report(state, samples);
    state.counters["beyond_seal_median_ms"] = QwBench::percentile(samples, 0.5) - 300;
}
BENCHMARK(newLineInALongScriptToPaintInTheOther)
    ->Arg(30)
    ->Arg(120)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

void caretMoveToPaintInTheOther(benchmark::State& state)
{
    Writers writers;
    if (!writers.problem.isEmpty()) {
        state.SkipWithError(writers.problem.toStdString().c_str());
        return;
    }
    QList<double> samples;
    for (auto _ : state) {
        const QString offset = QString::number(1 + samples.size() % 20);
        if (!writers.ok(*writers.bens,
                        QStringLiteral("expect-paint peer ") + writers.ada.userId + QStringLiteral(" 2 ") + offset))
            break;
        const auto moved = writers.stamp(*writers.adas, QStringLiteral("caret 2 ") + offset);
        const auto painted = moved ? writers.stamp(*writers.bens, QStringLiteral("painted")) : std::nullopt;
        if (!painted)
            break;
        const double ms = double(*painted - *moved) / 1e6;
        state.SetIterationTime(ms / 1000);
        samples.append(ms);
        pause(150); // past the presence pacing of 0.1 s
    }
    if (!writers.problem.isEmpty()) {
        state.SkipWithError(writers.problem.toStdString().c_str());
        return;
    }
    report(state, samples);
}
BENCHMARK(caretMoveToPaintInTheOther)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
