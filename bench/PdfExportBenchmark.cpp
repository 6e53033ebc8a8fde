// Laying out a 120-page script and exporting it, title page first, as a PDF. The counter "pages" is
// the script's laid-out pages; the PDF has one more, the title page.
#include "BenchmarkMain.h"
#include "layout/ScreenplayDocumentPrintView.h"
#include "layout/ScreenplayPagination.h"
#include "layout/ScreenplayPdfExport.h"
#include "model/QuirewellDocumentModel.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QString actions[] = {
    u"Rain on the window. Mara crosses the kitchen and stops at the door."_s,
    u"He looks up."_s,
    u"The kettle whistles. Nobody moves to take it off the stove, and the sound fills the room until it stops on its own."_s,
};
const QString lines[] = {
    u"Not yet."_s,
    u"You said that last week, and the week before, and every week since the boats stopped coming in."_s,
    u"Then it's still true."_s,
    u"Eleven went out. Nine came back."_s,
    u"Count them again."_s,
};
const QString asides[] = {u"(quietly)"_s, u"(beat)"_s, u"(not looking up)"_s};

// Scenes of a heading, action, an exchange of cues with asides and lines, and a transition, until the
// laid-out script fills `pages` pages.
QuirewellDocumentModel sampleScript(int pages)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"The Harbour"_s);
    model.updateTitlePageField(u"authors"_s, u"Ann Writer"_s);
    model.updateTitlePageField(u"draftDate"_s, u"March 3, 2024"_s);
    qint64 id = 1;
    int scene = 0;
    auto addScene = [&] {
        ++scene;
        model.elements.append(
            ScreenplayElement(id++, u"scene"_s, u"INT. HARBOUR HOUSE - KITCHEN - NIGHT %1"_s.arg(scene)));
        model.elements.append(ScreenplayElement(id++, u"action"_s, actions[scene % 3]));
        for (int turn = 0; turn < 8; ++turn) {
            model.elements.append(ScreenplayElement(id++, u"character"_s, turn % 2 ? u"MARA"_s : u"TOMAS"_s));
            model.elements.append(ScreenplayElement(id++, u"parenthetical"_s, asides[(scene + turn) % 3]));
            model.elements.append(ScreenplayElement(id++, u"dialogue"_s, lines[(scene + turn) % 5]));
        }
        model.elements.append(ScreenplayElement(id++, u"transition"_s, u"CUT TO:"_s));
    };
    // The estimate is cheap; the layout decides the last few scenes.
    while (ScreenplayPagination::pageCount(model.elements) < pages)
        addScene();
    while (ScreenplayPrintView(model.elements).pageCount() < pages)
        addScene();
    while (ScreenplayPrintView(model.elements).pageCount() > pages && model.elements.size() > 1)
        model.elements.removeLast();
    return model;
}

const QuirewellDocumentModel& script()
{
    static const QuirewellDocumentModel model = sampleScript(120);
    return model;
}

void BM_LayOutScript(benchmark::State& state)
{
    const QuirewellDocumentModel& model = script();
    int pages = 0;
    for (auto _ : state) {
        const ScreenplayDocumentPrintView view(model);
        pages = view.screenplayView().pageCount();
    }
    state.counters["pages"] = pages;
    state.counters["elements"] = double(model.elements.size());
}

void BM_RenderPdf(benchmark::State& state)
{
    const ScreenplayDocumentPrintView view(script());
    qsizetype bytes = 0;
    for (auto _ : state) {
        auto data = ScreenplayPdfExport::pdfData(view);
        if (!data)
            std::abort();
        bytes = data->size();
    }
    state.counters["pages"] = view.screenplayView().pageCount();
    state.counters["bytes"] = double(bytes);
}

// The whole export: layout, PDF and the file written through a temporary file.
void BM_LayOutAndExportPdf(benchmark::State& state)
{
    const QuirewellDocumentModel& model = script();
    QTemporaryDir folder;
    const QString path = folder.filePath(u"script.pdf"_s);
    for (auto _ : state) {
        if (!ScreenplayPdfExport::write(model, path))
            std::abort();
    }
    state.counters["pages"] = ScreenplayDocumentPrintView(model).screenplayView().pageCount();
}

} // namespace

BENCHMARK(BM_LayOutScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayOutAndExportPdf)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runBenchmarks<QGuiApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
