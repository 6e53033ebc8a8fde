// Two writers' beat boards over two real engines that meet only through a shared change log: each board's
// card work goes through its document's card operations and board sync into its own engine, which posts
// its changes to the log when it sends. Rows reach the other engine pushed in shuffled order, some twice,
// some late and some never (a later pull finds those). Once everything is sent and pulled, both documents
// and both engines hold the same cards; a card deleted while the other writer typed in it comes back marked
// on both, and both writers' typing in one title survives.

#include "AdaptersTestSupport.h"
#include "../shared/engine/EngineLogSupport.h"
#include "../shared/engine/SharedChangeRelay.h"

#include "board/NativeBeatBoardController.h"
#include "board/NativeBeatCard.h"
#include "document/NativeSharedPolicyReading.h"
#include "shared_adapters/binding/NativeSharedBoardSide.h"
#include "shared_adapters/binding/NativeSharedBoardSync.h"
#include "shared_adapters/binding/NativeSharedBoardWindow.h"
#include "shared/model/NativeBeatBoardEdits.h"
#include "shared_adapters/storage/SharedScriptStorage.h"
#include "support/TaskWait.h"

#include <QRandomGenerator>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

struct BoardWindow final : DocumentSharedWindow {
    BoardWindow() { reading.update(NativeSharedAccess::Edit, true, false); }
    const NativeSharedPolicyReading& policy() const override { return reading; }
    QString statusLabel() const override { return {}; }
    void observe(QObject*) override {}
    QCoro::Task<bool> asksBeforeClosing() override { co_return false; }
    QCoro::Task<void> close() override { co_return; }
    DocumentSharedBoard* beatBoard() const override { return side; }

    NativeSharedPolicyReading reading;
    DocumentSharedBoard* side = nullptr;
};

// One writer: an engine opened from the log's snapshot, a document showing it, the board sync between them
// and the board the writer works on.
struct BoardWriter {
    QString userId;
    EngineParts parts;
    std::shared_ptr<NativeSharedDocumentEngine> engine;
    std::shared_ptr<NativeSharedEngineEditing> editing;
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    NativeSharedBoardWindow boardWindow;
    std::unique_ptr<NativeSharedBoardSync> sync;
    std::unique_ptr<NativeSharedBoardSide> side;
    std::shared_ptr<BoardWindow> window = std::make_shared<BoardWindow>();
    std::unique_ptr<NativeBeatBoardController> board;
    mutable QList<NativeBeatCard> shown; // what card() answered from

    BoardWriter(SharedChangeRelay& relay, const QString& user)
        : userId(user)
    {
        NativeSharedEngineOptions options = parts.options(ScriptId);
        options.userId = userId;
        options.transport = std::make_shared<SharedChangeRelay::Member>(relay, userId);
        engine = NativeSharedDocumentEngine::make(options);
        if (!waitForTask(engine->open()))
            throw std::runtime_error("the engine did not open");
        const auto opened = waitForTask(engine->opened());
        if (!opened || !*opened)
            throw std::runtime_error("the engine shows no script");
        editing = std::make_shared<NativeSharedEngineEditing>(engine);
        document.setInitialModel((*opened)->model);
        sync = std::make_unique<NativeSharedBoardSync>(editing, &document, &boardWindow, waitForTask(engine->heads()));
        boardWindow.board = sync.get();
        side = std::make_unique<NativeSharedBoardSide>(&boardWindow);
        window->side = side.get();
        SharedScriptStorage::moveIn(document, window);
        board = std::make_unique<NativeBeatBoardController>(document);
    }
    ~BoardWriter()
    {
        board.reset();
        sync->stop();
        waitForTask(sync->drained());
        waitForTask(engine->close());
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            waitForTask(sync->drained());
        }
        QCoreApplication::processEvents();
    }
    QList<JSONObject> engineCards() const
    {
        QList<JSONObject> cards;
        waitForTask(engine->reading([&](AutomergeDocument& doc) {
            if (auto read = NativeBeatBoardEdits::cards(doc))
                cards = *read;
        }));
        for (JSONObject& card : cards)
            card.remove(u"restored"_s);
        return cards;
    }
    QList<NativeBeatCard> cards() const { return NativeBeatCards::cards(document.model().beats); }
    // The document's card objects in the shared board's order.
    QList<JSONObject> boardModel() const
    {
        QList<JSONObject> objects;
        for (const JSONValue& value : document.model().beats)
            if (const JSONObject* card = value.as<JSONObject>())
                objects.append(*card);
        return NativeBeatBoardEdits::sorted(objects);
    }
    const NativeBeatCard* card(const QString& key) const
    {
        shown = cards();
        for (const NativeBeatCard& card : shown)
            if (card.id == key)
                return &card;
        return nullptr;
    }
    QString keyTitled(const QString& title) const
    {
        for (const NativeBeatCard& card : cards())
            if (card.title == title)
                return card.id;
        return {};
    }
};

QStringList described(const QList<NativeBeatCard>& cards)
{
    QStringList lines;
    for (const NativeBeatCard& card : cards)
        lines.append(u"%1 '%2' '%3' %4 %5 (%6,%7) %8"_s.arg(card.id, card.title, card.note, card.color.text())
                         .arg(card.order)
                         .arg(card.x)
                         .arg(card.y)
                         .arg(card.sceneID.value_or(-1)));
    return lines;
}

// Rows of the log `to` has not taken in yet, pushed in shuffled order; some are pushed twice and, unless
// `whole`, some are left out, as a relay that drops them would.
void push(SharedChangeRelay& relay, BoardWriter& to, QRandomGenerator& random, bool whole)
{
    QList<NativeSharedChangeRow> rows;
    for (const NativeSharedChangeRow& row : relay.rows())
        if (row.seq > to.engine->lastSeq())
            rows.append(row);
    for (qsizetype i = rows.size() - 1; i > 0; --i)
        rows.swapItemsAt(i, random.bounded(int(i + 1)));
    for (const NativeSharedChangeRow& row : rows) {
        if (!whole && random.bounded(3) == 0)
            continue;
        waitForTask(to.engine->receive(row));
        if (random.bounded(4) == 0)
            waitForTask(to.engine->receive(row));
        to.settle();
    }
}

// Everything `from` holds reaches `to`: `from` sends, the rows come pushed out of order with gaps, and a
// pull fetches what the relay dropped.
void deliver(SharedChangeRelay& relay, BoardWriter& from, BoardWriter& to, QRandomGenerator& random)
{
    from.settle();
    waitForTask(from.engine->flush());
    to.settle();
    push(relay, to, random, false);
    waitForTask(to.engine->pull());
    to.settle();
}

class BoardConvergence : public SharedModelFixture {
protected:
    void SetUp() override
    {
        SharedModelFixture::SetUp();
        model = script({line(1, u"INT. KITCHEN - NIGHT"_s, u"scene"_s), line(2, u"Rain."_s),
                        line(3, u"EXT. ROOF - DAY"_s, u"scene"_s)});
        saved = take(
            take(NativeSharedScriptModel::create(model, u"user-1"_s, u"ann@example.com"_s, actor('a'), fixedTime()))
                .save());
        relay = freshRelay();
    }

    // A log holding only the script's snapshot.
    std::unique_ptr<SharedChangeRelay> freshRelay() const
    {
        return std::make_unique<SharedChangeRelay>(
            NativeSharedSnapshotRow{1, 0, 1, false, 0, u"user-1"_s, sealSnapshot(saved, u"user-1"_s)});
    }

    void trade(BoardWriter& from, BoardWriter& to) { deliver(*relay, from, to, random); }
    void tradeAll(BoardWriter& a, BoardWriter& b)
    {
        for (int i = 0; i < 3; ++i) {
            trade(a, b);
            trade(b, a);
        }
    }

    void expectOneBoard(BoardWriter& a, BoardWriter& b)
    {
        tradeAll(a, b);
        EXPECT_EQ(a.engine->lastSeq(), relay->rows().size());
        EXPECT_EQ(b.engine->lastSeq(), relay->rows().size());
        EXPECT_FALSE(a.engine->holdsUnsent());
        EXPECT_FALSE(b.engine->holdsUnsent());
        EXPECT_EQ(waitForTask(a.engine->heads()), waitForTask(b.engine->heads()));
        EXPECT_EQ(a.engineCards(), b.engineCards());
        EXPECT_EQ(a.cards(), b.cards()) << described(a.cards()).join(u'\n').toStdString() << "\n--\n"
                                        << described(b.cards()).join(u'\n').toStdString();
        // Both documents hold the same card objects as their engines.
        EXPECT_EQ(a.boardModel(), b.boardModel());
        EXPECT_EQ(a.boardModel(), NativeBeatBoardEdits::sorted(a.engineCards()));
        EXPECT_EQ(a.boardWindow.restoredCards(), b.boardWindow.restoredCards());
        EXPECT_TRUE(a.sync->pending().isEmpty());
        EXPECT_TRUE(b.sync->pending().isEmpty());
    }

    QuirewellDocumentModel model;
    QByteArray saved;
    std::unique_ptr<SharedChangeRelay> relay;
    QRandomGenerator random{7};
};

} // namespace

TEST_F(BoardConvergence, BothFirstCardsOfAFreshScriptAreKept)
{
    BoardWriter a(*relay, u"user-1"_s), b(*relay, u"user-2"_s);
    a.board->createBeat({200, 200});
    a.board->setDraftTitle(u"From A"_s);
    a.board->finishEditing();
    b.board->createBeat({600, 200});
    b.board->setDraftTitle(u"From B"_s);
    b.board->finishEditing();
    expectOneBoard(a, b);
    EXPECT_EQ(a.cards().size(), 2);
    EXPECT_FALSE(a.keyTitled(u"From A"_s).isEmpty());
    EXPECT_FALSE(b.keyTitled(u"From B"_s).isEmpty());
}

TEST_F(BoardConvergence, ACardDeletedWhileTheOtherTypesInItComesBackMarkedOnBoth)
{
    BoardWriter a(*relay, u"user-1"_s), b(*relay, u"user-2"_s);
    a.board->createBeat({200, 200});
    a.board->setDraftTitle(u"Chase"_s);
    a.board->finishEditing();
    tradeAll(a, b);
    const QString key = b.keyTitled(u"Chase"_s);
    ASSERT_FALSE(key.isEmpty());

    b.board->beginEditing(key);
    a.board->deleteFromMenu(a.keyTitled(u"Chase"_s));
    trade(a, b); // the deletion reaches B while B is still typing
    b.board->setDraftNote(u"They run."_s);
    b.board->finishEditing();
    expectOneBoard(a, b);
    const QString restored = a.keyTitled(u"Chase"_s);
    ASSERT_FALSE(restored.isEmpty());
    EXPECT_TRUE(a.boardWindow.restoredCards().contains(restored));
    EXPECT_TRUE(b.boardWindow.restoredCards().contains(restored));
    EXPECT_EQ(b.cards().at(0).note, u"They run."_s);

    // Acknowledged on one board, the mark goes on both.
    b.board->acknowledgeRestored(restored);
    expectOneBoard(a, b);
    EXPECT_TRUE(a.boardWindow.restoredCards().isEmpty());
}

TEST_F(BoardConvergence, BothWritersTypingInOneTitleIsKept)
{
    BoardWriter a(*relay, u"user-1"_s), b(*relay, u"user-2"_s);
    a.board->createBeat({200, 200});
    a.board->setDraftTitle(u"Title"_s);
    a.board->finishEditing();
    tradeAll(a, b);
    const QString key = a.keyTitled(u"Title"_s);
    a.board->beginEditing(key);
    b.board->beginEditing(b.keyTitled(u"Title"_s));
    a.board->setDraftTitle(u"Title one"_s);
    b.board->setDraftTitle(u"Big Title"_s);
    a.board->finishEditing();
    b.board->finishEditing();
    expectOneBoard(a, b);
    ASSERT_EQ(a.cards().size(), 1);
    EXPECT_EQ(a.cards().at(0).title, u"Big Title one"_s);
}

// Seeded random card work on both boards while the relay brings rows late, out of order, twice or not at
// all; at the end, with some rows still on their way, one writer deletes a card the other is writing a
// note in, and both type in one title at once.
TEST_F(BoardConvergence, RandomCardWorkEndsWithOneBoard)
{
    const int rounds =
        qEnvironmentVariableIsSet("QW_BOARD_ROUNDS") ? qEnvironmentVariableIntValue("QW_BOARD_ROUNDS") : 2;
    for (quint32 seed = 1; seed <= quint32(rounds) && !HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        random.seed(seed);
        relay = freshRelay();
        BoardWriter a(*relay, u"user-1"_s), b(*relay, u"user-2"_s);
        BoardWriter* writers[] = {&a, &b};
        const auto other = [&](BoardWriter& w) -> BoardWriter& { return &w == &a ? b : a; };
        const BeatCardColor colours[] = {BeatCardColor::White, BeatCardColor::Yellow, BeatCardColor::Green,
                                         BeatCardColor::Blue, BeatCardColor::Purple};
        for (int step = 0; step < 40 && !HasFailure(); ++step) {
            BoardWriter& w = *writers[random.bounded(2)];
            const QList<NativeBeatCard> cards = w.cards();
            const QString some = cards.isEmpty() ? QString() : cards[random.bounded(int(cards.size()))].id;
            switch (cards.isEmpty() ? 0 : random.bounded(9)) {
            case 0:
                w.board->createBeat({double(random.bounded(1200)), double(random.bounded(800))});
                w.board->setDraftTitle(QString(QChar(u'A' + random.bounded(26))));
                w.board->finishEditing();
                break;
            case 1:
                w.board->dragBegan(some);
                w.board->dragEnded(some, {double(12 + 2 * random.bounded(500)), double(12 + 2 * random.bounded(300))});
                break;
            case 2:
                w.board->recolor(some, colours[random.bounded(5)]);
                break;
            case 3:
                w.board->deleteFromMenu(some);
                break;
            case 4:
                w.board->beginEditing(some);
                w.board->setDraftNote(w.board->draftNote() + QChar(u'a' + random.bounded(26)));
                // The other board's work may arrive before this edit is committed.
                if (random.bounded(2))
                    trade(other(w), w);
                w.board->finishEditing();
                break;
            case 5:
                w.board->beginEditing(some);
                w.board->setDraftTitle(QChar(u'a' + random.bounded(26)) + w.board->draftTitle());
                w.board->finishEditing();
                break;
            case 6:
                if (w.document.undoStack()->canUndo())
                    w.document.undoStack()->undo();
                break;
            case 7:
                if (w.document.undoStack()->canRedo())
                    w.document.undoStack()->redo();
                break;
            case 8:
                w.board->syncScenes();
                break;
            }
            w.settle();
            // The relay: the writer sends or keeps its rows a while; some logged rows reach the other writer,
            // shuffled and with gaps; now and then a writer pulls what it missed.
            switch (random.bounded(6)) {
            case 0:
                waitForTask(w.engine->flush());
                break;
            case 1:
                push(*relay, other(w), random, false);
                break;
            case 2:
                waitForTask(other(w).engine->pull());
                other(w).settle();
                break;
            case 3:
                trade(w, other(w));
                break;
            default:
                break;
            }
        }

        // Two cards both boards know, when there are two.
        tradeAll(a, b);
        while (a.cards().size() < 2) {
            a.board->createBeat({double(100 + 300 * a.cards().size()), 400});
            a.board->setDraftTitle(u"Card"_s);
            a.board->finishEditing();
            tradeAll(a, b);
        }
        const QString deleted = a.cards().at(0).id, typed = a.cards().at(1).id;
        const QString titleBefore = a.card(typed)->title;
        b.board->beginEditing(deleted);
        b.board->setDraftNote(b.board->draftNote() + u" They run."_s);
        a.board->beginEditing(typed);
        a.board->setDraftTitle(a.board->draftTitle() + u" one"_s);
        a.board->finishEditing();
        a.board->deleteFromMenu(deleted);
        waitForTask(a.engine->flush());
        push(*relay, b, random, false); // some of A's rows reach B while B still writes its note
        b.board->finishEditing();
        b.board->beginEditing(typed);
        b.board->setDraftTitle(u"Big "_s + b.board->draftTitle());
        b.board->finishEditing();
        expectOneBoard(a, b);
        EXPECT_GE(relay->rows().size(), 10) << "the boards' work went through the log";
        const NativeBeatCard* restored = a.card(deleted);
        ASSERT_TRUE(restored) << "the card deleted while its note was written is back";
        EXPECT_TRUE(restored->note.endsWith(u" They run."_s)) << restored->note.toStdString();
        EXPECT_TRUE(a.boardWindow.restoredCards().contains(deleted));
        EXPECT_TRUE(b.boardWindow.restoredCards().contains(deleted));
        ASSERT_TRUE(a.card(typed));
        EXPECT_EQ(a.card(typed)->title, u"Big "_s + titleBefore + u" one"_s);
    }
}

// The engine's report of the new scene cards arrives before the edit's answer gives them their shared ids:
// each card is still on the board once, and undo and redo take them off and bring them back once.
TEST_F(BoardConvergence, ScenesSyncedOnASharedBoardAreOnItOnce)
{
    BoardWriter a(*relay, u"user-1"_s);
    a.board->syncScenes();
    a.settle();
    ASSERT_EQ(a.cards().size(), 2);
    EXPECT_EQ(a.cards().at(0).sceneID, 1);
    EXPECT_EQ(a.cards().at(1).sceneID, 3);
    EXPECT_EQ(a.cards().at(0).id, a.boardWindow.renamedCards.value(u"string:scene-1"_s));
    EXPECT_EQ(described(a.cards()).join(u'\n').toStdString(),
              described(NativeBeatCards::cards([&] {
                  JSONArray engine;
                  for (const JSONObject& card : a.engineCards())
                      engine.append(card);
                  return engine;
              }()))
                  .join(u'\n')
                  .toStdString());
    a.document.undoStack()->undo();
    a.settle();
    EXPECT_TRUE(a.cards().isEmpty());
    a.document.undoStack()->redo();
    a.settle();
    EXPECT_EQ(a.cards().size(), 2);
    EXPECT_EQ(a.engineCards().size(), 2);
}
