// The whole application from launch to its library window painted: the real quirewell program started
// as a child with a private home and the offscreen platform, timed until it prints that the library
// window's first paint happened (QUIREWELL_QUIT_AFTER_FIRST_PAINT). "first" launches into a new home each
// time (the first launch, auto-save question included), "again" into the same home. The counter
// "libraries" is the shared objects the child had mapped when it painted.
#include "BenchmarkMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QProcessEnvironment privateEnvironment(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home);
    environment.insert(u"XDG_DATA_HOME"_s, home + u"/.local/share"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/.config"_s);
    environment.insert(u"XDG_CACHE_HOME"_s, home + u"/.cache"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, home + u"/.runtime"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"QUIREWELL_QUIT_AFTER_FIRST_PAINT"_s, u"1"_s);
    return environment;
}

std::unique_ptr<QTemporaryDir> newHome()
{
    auto home = std::make_unique<QTemporaryDir>();
    const QString runtime = home->filePath(u".runtime"_s);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return home;
}

// Shared objects in the process's address space, each counted once.
int mappedLibraries(qint64 pid)
{
    QFile maps(u"/proc/%1/maps"_s.arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> libraries;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QByteArray path = line.mid(slash);
        if (path.endsWith(".so") || path.contains(".so."))
            libraries.insert(path);
    }
    return int(libraries.size());
}

// Milliseconds from start to the painted line; the child is then left to finish. Negative on failure.
double launchToPaint(const QString& home, int& libraries)
{
    QProcess child;
    child.setProcessEnvironment(privateEnvironment(home));
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    child.start(QStringLiteral(QW_QUIREWELL_EXECUTABLE), {});
    QByteArray out;
    double elapsed = -1;
    while (child.waitForReadyRead(20000)) {
        out += child.readAllStandardOutput();
        if (out.contains("library window painted")) {
            elapsed = double(timer.nsecsElapsed()) / 1e6;
            libraries = mappedLibraries(child.processId());
            break;
        }
    }
    if (!child.waitForFinished(20000))
        child.kill();
    return elapsed;
}

void run(benchmark::State& state, bool newHomeEachTime)
{
    std::unique_ptr<QTemporaryDir> home = newHome();
    int libraries = 0;
    if (!newHomeEachTime && launchToPaint(home->path(), libraries) < 0) { // the first launch sets the home up
        state.SkipWithError("the application did not report its first paint");
        return;
    }
    for (auto _ : state) {
        if (newHomeEachTime)
            home = newHome();
        const double milliseconds = launchToPaint(home->path(), libraries);
        if (milliseconds < 0) {
            state.SkipWithError("the application did not report its first paint");
            return;
        }
        state.SetIterationTime(milliseconds / 1000);
    }
    state.counters["libraries"] = libraries;
}

void BM_LaunchToLibraryWindowPainted_first(benchmark::State& state)
{
    run(state, true);
}
void BM_LaunchToLibraryWindowPainted_again(benchmark::State& state)
{
    run(state, false);
}

} // namespace

BENCHMARK(BM_LaunchToLibraryWindowPainted_first)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LaunchToLibraryWindowPainted_again)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
