// Fountain to PDF, side by side with the pinned reference converter
// (third_party/afterwriting, its command line run by Node.js on the same .fountain file). The application
// has no command-line conversion, so its side is the same job in process: the file's bytes read into a
// script, laid out and made into PDF bytes. "speedup" is the reference's time over ours (their means over
// the runs; "speedup_median" their medians'); "reference_tiny_ms" is the reference on a one-scene file, the
// share of its time that Node.js and its start-up take.
// BM_FountainToPdf_WholeProcess times bench/fountain_to_pdf, the same job as a program of its own, from
// start to exit as the reference is timed ("quirewell_tiny_ms": its start-up and a one-scene file).
// The argument is the script: 0 the evenly written 120-page harbour script, otherwise the varied script
// at that many pages.
#include "BenchScripts.h"
#include "BenchStatistics.h"
#include "BenchmarkMain.h"
#include "formats/fountain/NativeFountainParser.h"
#include "formats/fountain/NativeFountainWriter.h"
#include "layout/ScreenplayDocumentPrintView.h"
#include "layout/ScreenplayPdfExport.h"
#include "layout/ScreenplayPrintView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct Job {
    QTemporaryDir folder;
    QString source;
    QString tiny;
    QString output;
    QString config;
};

void fill(Job& job, int pages)
{
    QuirewellDocumentModel model = pages == 0 ? QwBench::harbourScript() : QwBench::realisticScript(pages);
    model.updateTitlePageField(u"authors"_s, u"Ann Writer"_s);
    job.source = job.folder.filePath(u"The Harbour.fountain"_s);
    job.tiny = job.folder.filePath(u"Tiny.fountain"_s);
    job.output = job.folder.filePath(u"reference.pdf"_s);
    QFile file(job.source);
    if (!file.open(QIODevice::WriteOnly) || file.write(NativeFountainWriter::data(model)) < 0)
        std::abort();
    // US letter, as ours; the reference prints A4 unless told.
    job.config = job.folder.filePath(u"reference.json"_s);
    QFile config(job.config);
    if (!config.open(QIODevice::WriteOnly) || config.write(R"({"print_profile": "usletter"})") < 0)
        std::abort();
    QFile tiny(job.tiny);
    if (!tiny.open(QIODevice::WriteOnly) || tiny.write("INT. HARBOUR - DAY\n\nMara waits.\n") < 0)
        std::abort();
}

// The job of the running benchmark's script.
int currentScript = 0;

const Job& job()
{
    static std::map<int, std::unique_ptr<Job>> jobs;
    auto& made = jobs[currentScript];
    if (!made) {
        made = std::make_unique<Job>();
        fill(*made, currentScript);
    }
    return *made;
}

// Ours: the file's bytes to PDF bytes; the script's pages, the title page not counted.
double ourConversion(int& pages)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(job().source);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const auto model = NativeFountainParser::parse(file.readAll(), job().source);
    if (!model)
        std::abort();
    // Laid out as the export writes it, as the application's export does.
    const ScreenplayDocumentPrintView view(*model, ScreenplayPrintView::Layout::WhenAsked);
    const auto pdf = ScreenplayPdfExport::pdfData(view);
    if (!pdf)
        std::abort();
    pages = view.screenplayView().pageCount();
    return double(timer.nsecsElapsed()) / 1e6;
}

// A child process from start to exit, in milliseconds; negative when it fails.
double childRun(const QString& program, const QStringList& arguments)
{
    QProcess child;
    child.setWorkingDirectory(job().folder.path());
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// The reference's command line, start to exit; negative when it is not installed or fails.
double referenceConversion(const QString& source, int& pages)
{
    const QString node = QStandardPaths::findExecutable(u"node"_s);
    if (node.isEmpty() || !QFile::exists(QStringLiteral(QW_AFTERWRITING_CLI)))
        return -1;
    QFile::remove(job().output);
    QProcess child;
    child.setWorkingDirectory(job().folder.path());
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    child.start(node,
                {QStringLiteral(QW_AFTERWRITING_CLI), u"--source"_s, source, u"--pdf"_s, job().output, u"--overwrite"_s,
                 u"--config"_s, job().config});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    QFile pdf(job().output);
    if (!pdf.open(QIODevice::ReadOnly))
        return -1;
    // Page objects, title page included.
    const QByteArray bytes = pdf.readAll();
    pages = int(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page ")
                + bytes.count("/Type /Page/") + bytes.count("/Type /Page>"));
    return elapsed;
}

// The runs' medians beside the means, which one run slowed by the machine's other work moves.
void medianCounters(benchmark::State& state, const QList<double>& ours, const QList<double>& reference)
{
    const double oursMedian = QwBench::percentile(ours, 0.5);
    const double referenceMedian = QwBench::percentile(reference, 0.5);
    state.counters["quirewell_median_ms"] = oursMedian;
    state.counters["reference_median_ms"] = referenceMedian;
    state.counters["speedup_median"] = referenceMedian / oursMedian;
}

void BM_FountainToPdf(benchmark::State& state)
{
    currentScript = int(state.range(0));
    job(); // the script's file written before the clock starts
    int pages = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ourConversion(pages));
    state.counters["pages"] = pages;
}

void BM_FountainToPdf_SideBySide(benchmark::State& state)
{
    currentScript = int(state.range(0));
    job(); // the script's file written before the clock starts
    int ourPages = 0;
    int referencePages = 0;
    double ours = 0;
    double reference = 0;
    QList<double> oursEach;
    QList<double> referenceEach;
    for (auto _ : state) {
        oursEach.append(ourConversion(ourPages));
        ours += oursEach.back();
        const double theirs = referenceConversion(job().source, referencePages);
        if (theirs < 0) {
            state.SkipWithError("the reference converter is not installed (scripts/install-deps) or failed");
            return;
        }
        referenceEach.append(theirs);
        reference += theirs;
    }
    medianCounters(state, oursEach, referenceEach);
    int tinyPages = 0;
    state.counters["reference_tiny_ms"] = referenceConversion(job().tiny, tinyPages);
    state.counters["quirewell_ms"] = ours / double(state.iterations());
    state.counters["reference_ms"] = reference / double(state.iterations());
    state.counters["speedup"] = reference / ours;
    state.counters["quirewell_pages"] = ourPages;
    state.counters["reference_pages"] = referencePages;
}

// Ours as a program of its own (bench/fountain_to_pdf), start to exit, against the reference's command line.
void BM_FountainToPdf_WholeProcess(benchmark::State& state)
{
    currentScript = int(state.range(0));
    const QString ours = QStringLiteral(QW_FOUNTAIN_TO_PDF);
    const QString output = job().folder.filePath(u"quirewell.pdf"_s);
    double oursTotal = 0;
    double reference = 0;
    int referencePages = 0;
    QList<double> oursEach;
    QList<double> referenceEach;
    for (auto _ : state) {
        const double mine = childRun(ours, {job().source, output});
        const double theirs = referenceConversion(job().source, referencePages);
        if (mine < 0 || theirs < 0) {
            state.SkipWithError("fountain_to_pdf or the reference converter failed (or is not installed)");
            return;
        }
        oursEach.append(mine);
        referenceEach.append(theirs);
        oursTotal += mine;
        reference += theirs;
    }
    medianCounters(state, oursEach, referenceEach);
    state.counters["quirewell_tiny_ms"] = childRun(ours, {job().tiny, output});
    state.counters["quirewell_ms"] = oursTotal / double(state.iterations());
    state.counters["reference_ms"] = reference / double(state.iterations());
    state.counters["speedup"] = reference / oursTotal;
}

} // namespace

BENCHMARK(BM_FountainToPdf)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(30)->Arg(120)->Arg(480);
BENCHMARK(BM_FountainToPdf_SideBySide)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Arg(0)
    ->Arg(30)
    ->Arg(120)
    ->Arg(480);
BENCHMARK(BM_FountainToPdf_WholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Arg(0)
    ->Arg(30)
    ->Arg(120)
    ->Arg(480);

int main(int argc, char** argv)
{
    return runBenchmarks<QGuiApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
