// Painting the presence overlay over a 120-page script with five collaborators: three in view, two far
// below it past a long paragraph the editor is still breaking into lines. Two cases: a drawing pass with
// nothing changed, and one after every collaborator's caret moved a character (each visible one measured
// again). Counters: how many collaborators were drawn, and whether the text below the view was laid out
// by the overlay (below_laid_out must stay 0).
#include "BenchScripts.h"
#include "BenchmarkMain.h"

#include "shared_adapters/presence/NativePresenceEntry.h"
#include "shared_adapters/presence/NativePresenceOverlay.h"

#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentServices.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayDocumentEditorAdapter.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayLayoutManager.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct Scene {
    Scene()
    {
        QuirewellDocumentModel model = QwBench::harbourScript();
        // A pasted paragraph of 300,000 units a few pages down: broken into lines a slice at a time.
        model.elements.insert(200, ScreenplayElement(1'000'000, u"action"_s, QString(300'000, u'x')));
        document = std::make_unique<ScreenplayDocument>(ScreenplayDocumentServices{});
        document->setInitialModel(model);
        adapter = std::make_unique<ScreenplayDocumentEditorAdapter>(*document);
        session.setScheduler([](int, std::function<void()>) {});
        auto now = [](std::function<void()> work, std::function<void()> done) {
            work();
            done();
        };
        editor = std::make_unique<NativeScreenplayEditor>(*adapter, session, true, nullptr, now);
        editor->resize(900, 700);
        editor->show();
        QCoreApplication::processEvents();

        ScreenplayTextView& view = *editor->textView();
        overlay = new NativePresenceOverlay(view.viewport());
        overlay->setTextView(&view);
        overlay->setGeometry(view.viewport()->rect());
        overlay->show();
        overlay->setElements(document->model().elements);
        const auto& elements = document->model().elements;
        const QColor colors[] = {QColor("#d72332"), QColor("#b3530f"), QColor("#8a6907"), QColor("#207e37"),
                                 QColor("#127b7b")};
        const qsizetype at[] = {1, 5, 12, 1500, 3000}; // the last two lie far below the view
        for (int i = 0; i < 5; ++i) {
            NativePresenceEntry entry;
            entry.userId = u"writer-%1"_s.arg(i);
            entry.name = u"Writer %1"_s.arg(i + 1);
            entry.initials = u"W"_s;
            entry.color = colors[i];
            entry.caret = NativePresencePoint{elements[at[i]].id(), 3};
            entry.anchor = i == 1 ? std::optional(NativePresencePoint{elements[at[i] - 1].id(), 0}) : std::nullopt;
            entry.typing = i % 2 == 0;
            entries.append(entry);
        }
        overlay->setEntries(entries);
        visible = overlay->visibleRegion().boundingRect();
        if (visible.isEmpty())
            visible = QRect(0, 0, 900, 700);
        picture = QImage(visible.size(), QImage::Format_ARGB32_Premultiplied);
    }
    ~Scene()
    {
        editor.reset();
        adapter.reset();
    }

    void paint()
    {
        picture.fill(Qt::transparent);
        overlay->render(&picture, QPoint(), QRegion(visible), QWidget::DrawChildren);
    }
    void moveCarets(int step)
    {
        for (auto& entry : entries)
            entry.caret->offset = 2 + step % 2;
        overlay->setEntries(entries);
    }
    bool belowIsLaidOut() const { return editor->textView()->layoutManager()->isComplete(); }

    std::unique_ptr<ScreenplayDocument> document;
    ScreenplayEditorSession session;
    std::unique_ptr<ScreenplayDocumentEditorAdapter> adapter;
    std::unique_ptr<NativeScreenplayEditor> editor;
    NativePresenceOverlay* overlay = nullptr;
    QList<NativePresenceEntry> entries;
    QRect visible;
    QImage picture;
};

void report(benchmark::State& state, Scene& scene)
{
    state.counters["drawn"] = double(scene.overlay->placements().size());
    state.counters["below_laid_out"] = scene.belowIsLaidOut() ? 1 : 0;
}

void BM_OverlayPaintUnchanged(benchmark::State& state)
{
    Scene scene;
    scene.paint();
    for (auto _ : state)
        scene.paint();
    report(state, scene);
}

void BM_OverlayPaintAfterCaretsMoved(benchmark::State& state)
{
    Scene scene;
    int step = 0;
    for (auto _ : state) {
        scene.moveCarets(++step);
        scene.paint();
    }
    report(state, scene);
}

} // namespace

BENCHMARK(BM_OverlayPaintUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayPaintAfterCaretsMoved)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
