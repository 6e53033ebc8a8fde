#pragma once

#include "support/PrivateHome.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>

enum class BenchmarkDisplay {
    None,
    Offscreen
};

// The main of a benchmark program: the registered benchmarks run inside a Qt application of the given
// kind, with a private home folder so that no benchmark touches the user's settings. Programs that lay out text or make widgets need a GUI application, which runs offscreen unless
// the environment names a platform.
template<typename Application>
int runBenchmarks(int argc, char** argv, BenchmarkDisplay display = BenchmarkDisplay::None)
{
    if (display == BenchmarkDisplay::Offscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const PrivateHome home;
    Application application(argc, argv);
    Application::setOrganizationName(QStringLiteral("Quirewell"));
    Application::setApplicationName(QStringLiteral("Quirewell"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
