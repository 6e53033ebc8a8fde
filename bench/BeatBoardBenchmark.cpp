// The beat board of a 500-card script with five collaborators on it, offscreen in a 1440 × 900 viewport:
// a full repaint and a scroll step (40 points, the strip that comes into view) at zoom 50, 100 and 200; one
// frame of a card drag; reading the 500 cards from the model; and a card move on a shared 500-card board,
// from the drop to the shared document's change (the document's step, then the board write and commit,
// and the whole way through the board sync and a real engine).
// Budgets: repaint and scroll step under 16 ms, a drag frame under 4 ms, the cards under 1 ms, the move
// under 10 ms.
#include "BenchmarkMain.h"
#include "SharedBenchEngine.h"
#include "support/FakeBoardWindow.h"

#include "board/BeatBoardCardPlacement.h"
#include "board/NativeBeatBoardCanvas.h"
#include "board/NativeBeatBoardController.h"
#include "board/NativeBeatBoardView.h"
#include "board/NativeBeatCard.h"
#include "document/DocumentSharedBoard.h"
#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentServices.h"
#include "shared_adapters/presence/NativePresenceSession.h"
#include "shared_adapters/storage/SharedScriptStorage.h"
#include "shared/model/NativeBeatBoardEdits.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "automerge/AutomergeHost.h"
#include "shared_adapters/binding/NativeSharedBoardSide.h"
#include "shared_adapters/binding/NativeSharedBoardSync.h"
#include "shared_adapters/binding/NativeSharedBoardWindow.h"
#include "shared_adapters/binding/NativeSharedEngineEditing.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/store/NativeSharedMemoryStore.h"
#include "support/ManualClock.h"
#include "support/OfflineSharedTransport.h"
#include "support/TestKeyring.h"

#include <QCoro/QCoroTask>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <any>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

JSONArray manyCards(int count)
{
    const QStringList colours{u"white"_s, u"yellow"_s, u"green"_s, u"blue"_s, u"purple"_s};
    JSONArray beats;
    for (int i = 0; i < count; ++i) {
        beats.append(JSONObject{
            {u"id"_s, double(1'000'000'001 + i)},
            {u"title"_s, u"Beat %1: the chase over the harbour wall"_s.arg(i)},
            {u"note"_s, u"They run along the wall, the boats below, the light going. A second line of note."_s},
            {u"color"_s, colours[i % 5]},
            {u"order"_s, double(i)},
            {u"x"_s, double(84 + (i % 25) * 240)},
            {u"y"_s, double(90 + (i / 25) * 132)}});
    }
    return beats;
}

struct BenchSession final : NativePresenceSession {
    QString userId() const override { return u"me"_s; }
    QList<NativeSharedMember> members() const override { return memberList; }
    QList<NativeRosterPeer> peers() const override { return peerList; }
    void updatePresence(const NativePresence&) override {}
    QList<NativeSharedMember> memberList;
    QList<NativeRosterPeer> peerList;
};

struct BenchBoard final : DocumentSharedBoard {
    bool hasSync() const override { return true; }
    std::any heads() const override { return {}; }
    void send(const JSONArray&, const JSONArray& after, const std::any&, bool) override { sent += after.size(); }
    void acknowledgeRestored(const QString&) override {}
    bool boardSaid() const override { return false; }
    void sayCannotEdit() override {}
    std::optional<QString> boardNotice() const override { return std::nullopt; }
    QMap<QString, TextEdit>& textEdits() override { return edits; }
    QMap<QString, QString> renamedCards() const override { return {}; }
    QSet<QString> restoredCards() const override { return {u"number:1000000003"_s, u"number:1000000040"_s}; }
    std::function<void()> watch(std::function<void()>) override
    {
        return [] {};
    }
    QMap<QString, TextEdit> edits;
    qint64 sent = 0;
};

// A shared 500-card board with five collaborators pointing, dragging and selecting over it.
struct Board {
    explicit Board(double zoom)
    {
        QuirewellDocumentModel model;
        model.beats = manyCards(500);
        document.setInitialModel(model);
        window->board = &side;
        window->session = &session;
        for (int i = 0; i < 5; ++i) {
            NativeJoinedMember member;
            member.userId = u"writer-%1"_s.arg(i);
            member.name = u"Writer %1"_s.arg(i + 1);
            session.memberList.append(NativeSharedMember{member});
            NativePresence presence;
            presence.view = NativePresence::View::beatBoard;
            presence.board = NativePresence::Board{200.0 + i * 180, 150.0 + i * 90,
                                                   i % 2 ? std::optional(NativePresence::Board::Dragging{
                                                       u"number:%1"_s.arg(1'000'000'001 + i), 300.0 + i * 40, 260})
                                                         : std::nullopt,
                                                   u"number:%1"_s.arg(1'000'000'010 + i)};
            session.peerList.append(
                NativeRosterPeer{u"c%1"_s.arg(i), member.userId, presence, QDateTime::currentDateTimeUtc()});
        }
        SharedScriptStorage::moveIn(document, window);
        view = std::make_unique<NativeBeatBoardView>(document, nullptr);
        view->controller().setZoom(zoom);
        view->resize(1440 + view->verticalScrollBar()->sizeHint().width(),
                     900 + view->horizontalScrollBar()->sizeHint().height());
        view->show();
        QApplication::processEvents();
    }
    QRect viewport() const { return view->canvas()->visibleArea().toAlignedRect(); }

    ScreenplayDocument document{ScreenplayDocumentServices{}};
    BenchBoard side;
    BenchSession session;
    std::shared_ptr<FakeBoardWindow> window = std::make_shared<FakeBoardWindow>();
    std::unique_ptr<NativeBeatBoardView> view;
};

void render(NativeBeatBoardCanvas& canvas, const QRect& area, QImage& image)
{
    QPainter painter(&image);
    canvas.render(&painter, QPoint(), QRegion(area), QWidget::DrawChildren);
}

void BM_FullRepaint(benchmark::State& state)
{
    Board board(double(state.range(0)));
    QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
    const QRect area = board.viewport();
    for (auto _ : state) {
        render(*board.view->canvas(), area, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cards"] = double(board.view->controller().cards().size());
}
BENCHMARK(BM_FullRepaint)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_ScrollStep(benchmark::State& state)
{
    Board board(double(state.range(0)));
    QImage image(1440, 40, QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = board.view->verticalScrollBar();
    for (auto _ : state) {
        // One step down; the view moves what it shows and paints the strip that came into view.
        if (bar->value() + 40 > bar->maximum())
            bar->setValue(0);
        bar->setValue(bar->value() + 40);
        const QRect area = board.viewport();
        render(*board.view->canvas(), QRect(area.left(), area.bottom() - 39, area.width(), 40), image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ScrollStep)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_DragFrame(benchmark::State& state)
{
    Board board(100);
    NativeBeatBoardController& controller = board.view->controller();
    BeatBoardCardPlacement placement;
    placement.card = controller.cards().at(30);
    placement.scale = controller.scale();
    placement.onDragMoved = [&](QPointF p) { controller.dragMoved(placement.card.id, p); };
    placement.press({0, 0});
    QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        // One pointer report: the placement follows, presence goes out, the old and new places repaint.
        const QRectF before(placement.origin(), QSizeF(200, 100));
        placement.move(QPointF(3 + step % 200, 2 + step % 100));
        ++step;
        const QRect dirty =
            before.united(QRectF(placement.origin(), QSizeF(200, 100))).toAlignedRect().adjusted(-8, -8, 8, 8);
        render(*board.view->canvas(), dirty, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DragFrame)->Unit(benchmark::kMillisecond);

void BM_Cards500(benchmark::State& state)
{
    const JSONArray beats = manyCards(500);
    for (auto _ : state)
        benchmark::DoNotOptimize(NativeBeatCards::cards(beats));
}
BENCHMARK(BM_Cards500)->Unit(benchmark::kMillisecond);

// The drop on a shared board: the board's write through the document's card operation, down to the step
// handed to the board sync.
void BM_SharedDropToStep(benchmark::State& state)
{
    Board board(100);
    NativeBeatBoardController& controller = board.view->controller();
    double x = 100;
    for (auto _ : state) {
        x = x > 3000 ? 100 : x + 2;
        controller.dragEnded(u"number:1000000050"_s, QPointF(x, 400));
    }
    state.counters["steps"] = double(board.side.sent);
}
BENCHMARK(BM_SharedDropToStep)->Unit(benchmark::kMillisecond);

// The same move in the shared document of a 500-card board: the board edit written and committed.
void BM_SharedMoveWrite(benchmark::State& state)
{
    static const auto host = AutomergeHost::forThisThread();
    if (!host)
        qFatal("no Automerge host");
    auto made = NativeSharedScriptModel::create(QuirewellDocumentModel{}, u"user-1"_s, u"one@example.com"_s,
                                                AutomergeActorId::fromHex(u"a1"_s.repeated(16)),
                                                QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    if (!made)
        qFatal("create failed");
    AutomergeDocument doc = std::move(*made);
    const JSONArray cards = manyCards(500);
    const NativeRandomSource random = [] { return quint64(7); };
    if (!NativeBeatBoardEdits::apply(doc, {}, cards, false, random) || !doc.commit())
        qFatal("the board was not written");
    JSONObject card = *cards[50].as<JSONObject>();
    double x = 100;
    for (auto _ : state) {
        JSONObject moved = card;
        x = x > 3000 ? 100 : x + 2;
        moved.insert(u"x"_s, x);
        if (!NativeBeatBoardEdits::apply(doc, {card}, {moved}, false, random) || !doc.commit())
            qFatal("the move was not written");
        card = moved;
    }
}
BENCHMARK(BM_SharedMoveWrite)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The drop on a shared 500-card board the whole way: the board's write through the document's card
// operation and the board sync into a real engine, until the engine has made the change and answered.
void BM_SharedDropToEngineChange(benchmark::State& state)
{
    QuirewellDocumentModel model;
    model.beats = manyCards(500);
    const QwBench::HeldEngine held = QwBench::heldEngine(model, u"bench-board"_s);
    const std::shared_ptr<NativeSharedDocumentEngine>& engine = held.engine;
    {
        auto editing = std::make_shared<NativeSharedEngineEditing>(engine);
        ScreenplayDocument document{ScreenplayDocumentServices{}};
        document.setInitialModel(held.model);
        NativeSharedBoardWindow boardWindow;
        NativeSharedBoardSync sync(editing, &document, &boardWindow, QCoro::waitFor(engine->heads()));
        boardWindow.board = &sync;
        NativeSharedBoardSide side(&boardWindow);
        auto window = std::make_shared<FakeBoardWindow>();
        window->board = &side;
        SharedScriptStorage::moveIn(document, window);
        {
            NativeBeatBoardController controller(document);
            if (controller.cards().size() != 500)
                qFatal("the board does not show the 500 cards");
            const QString key = controller.cards().at(50).id;
            double x = 100;
            for (auto _ : state) {
                x = x > 3000 ? 100 : x + 2;
                controller.dragEnded(key, QPointF(x, 400));
                QCoro::waitFor(sync.drained());
            }
            // The last drop is in the engine's document.
            const QString id = key.mid(key.indexOf(u':') + 1);
            bool landed = false;
            QCoro::waitFor(engine->reading([&](AutomergeDocument& doc) {
                if (const auto cards = NativeBeatBoardEdits::cards(doc))
                    for (const JSONObject& card : *cards)
                        if (card.value(u"id"_s) == JSONValue(id.toDouble()) || card.value(u"id"_s) == JSONValue(id))
                            landed = card.value(u"x"_s) == JSONValue(x) || landed;
            }));
            if (!landed && state.iterations() > 0)
                qFatal("the drop did not reach the engine");
        }
        sync.stop();
        QCoro::waitFor(sync.drained());
    }
    QCoro::waitFor(engine->close());
}
BENCHMARK(BM_SharedDropToEngineChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks<QApplication>(argc, argv, BenchmarkDisplay::Offscreen);
}
