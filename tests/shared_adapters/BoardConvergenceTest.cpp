// Two writers' beat boards over two real engines: each board's card work goes through its document's card
// operations and board sync into its own engine, and the engines trade their changes at random moments
// (now one way, now the other, often not at all for a while). Once they have traded everything, both
// documents and both engines hold the same cards; a card deleted while the other writer typed in it comes
// back marked on both, and both writers' typing in one title survives.

#include "AdaptersTestSupport.h"

#include "board/NativeBeatBoardController.h"
#include "board/NativeBeatCard.h"
#include "document/NativeSharedPolicyReading.h"
#include "shared/adapters/binding/NativeSharedBoardSide.h"
#include "shared/adapters/binding/NativeSharedBoardSync.h"
#include "shared/adapters/binding/NativeSharedBoardWindow.h"
#include "shared/model/NativeBeatBoardEdits.h"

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

// One writer: an engine holding the script, a document showing it, the board sync between them and the
// board the writer works on.
struct BoardWriter {
    EngineParts parts;
    std::shared_ptr<NativeSharedDocumentEngine> engine = NativeSharedDocumentEngine::make(parts.options());
    std::shared_ptr<NativeSharedEngineEditing> editing;
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    NativeSharedBoardWindow boardWindow;
    std::unique_ptr<NativeSharedBoardSync> sync;
    std::unique_ptr<NativeSharedBoardSide> side;
    std::shared_ptr<BoardWindow> window = std::make_shared<BoardWindow>();
    std::unique_ptr<NativeBeatBoardController> board;

    BoardWriter(const QByteArray& saved, const QuirewellDocumentModel& model)
    {
        NativeSharedEngineTesting<AdaptersTag>::hold(*engine, saved);
        editing = std::make_shared<NativeSharedEngineEditing>(engine);
        document.setInitialModel(model);
        sync = std::make_unique<NativeSharedBoardSync>(editing, &document, &boardWindow, QCoro::waitFor(engine->heads()));
        boardWindow.board = sync.get();
        side = std::make_unique<NativeSharedBoardSide>(&boardWindow);
        window->side = side.get();
        document.setSharedWindow(window);
        board = std::make_unique<NativeBeatBoardController>(document);
    }
    ~BoardWriter()
    {
        board.reset();
        sync->stop();
        QCoro::waitFor(sync->drained());
        QCoro::waitFor(engine->close());
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoro::waitFor(sync->drained());
        }
        QCoreApplication::processEvents();
    }
    QList<JSONObject> engineCards() const
    {
        QList<JSONObject> cards;
        QCoro::waitFor(engine->reading([&](AutomergeDocument& doc) {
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
        lines.append(u"%1 '%2' '%3' %4 %5 (%6,%7) %8"_s.arg(card.id, card.title, card.note, card.colorName)
                         .arg(card.order)
                         .arg(card.x)
                         .arg(card.y)
                         .arg(card.sceneID.value_or(-1)));
    return lines;
}

// Everything `from` holds reaches `to`.
void trade(BoardWriter& from, BoardWriter& to)
{
    from.settle();
    to.settle();
    NativeSharedEngineTesting<AdaptersTag>::receive(*to.engine, *from.engine);
    to.settle();
}

void tradeAll(BoardWriter& a, BoardWriter& b)
{
    for (int i = 0; i < 3; ++i) {
        trade(a, b);
        trade(b, a);
    }
}

class BoardConvergence : public SharedModelFixture {
protected:
    void SetUp() override
    {
        SharedModelFixture::SetUp();
        model = script({line(1, u"INT. KITCHEN - NIGHT"_s, u"scene"_s), line(2, u"Rain."_s),
                        line(3, u"EXT. ROOF - DAY"_s, u"scene"_s)});
        saved = take(take(NativeSharedScriptModel::create(model, u"user-1"_s, u"ann@example.com"_s, actor('a'), fixedTime())).save());
    }

    void expectOneBoard(BoardWriter& a, BoardWriter& b)
    {
        tradeAll(a, b);
        EXPECT_EQ(a.engineCards(), b.engineCards());
        // Both documents hold the same card objects as their engines. (Their lists may stand in different
        // orders: cards without a position of their own are then drawn at different default places.)
        EXPECT_EQ(a.boardModel(), b.boardModel());
        EXPECT_EQ(a.boardModel(), NativeBeatBoardEdits::sorted(a.engineCards()));
        EXPECT_EQ(a.boardWindow.restoredCards(), b.boardWindow.restoredCards());
        EXPECT_TRUE(a.sync->pending().isEmpty());
        EXPECT_TRUE(b.sync->pending().isEmpty());
    }

    QuirewellDocumentModel model;
    QByteArray saved;
};

} // namespace

TEST_F(BoardConvergence, BothFirstCardsOfAFreshScriptAreKept)
{
    BoardWriter a(saved, model), b(saved, model);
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
    BoardWriter a(saved, model), b(saved, model);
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
    BoardWriter a(saved, model), b(saved, model);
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

// Seeded random card work on both boards while the engines trade at random moments.
TEST_F(BoardConvergence, RandomCardWorkEndsWithOneBoard)
{
    const int rounds = qEnvironmentVariableIsSet("QW_BOARD_ROUNDS") ? qEnvironmentVariableIntValue("QW_BOARD_ROUNDS") : 2;
    for (quint32 seed = 1; seed <= quint32(rounds) && !HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        BoardWriter a(saved, model), b(saved, model);
        BoardWriter* writers[] = {&a, &b};
        const QStringList colours{u"white"_s, u"yellow"_s, u"green"_s, u"blue"_s, u"purple"_s};
        for (int step = 0; step < 40; ++step) {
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
                    trade(writers[0] == &w ? b : a, w);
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
            const int exchange = random.bounded(4);
            if (exchange == 1)
                trade(a, b);
            else if (exchange == 2)
                trade(b, a);
        }
        expectOneBoard(a, b);
    }
}

// The engine's report of the new scene cards arrives before the edit's answer gives them their shared ids:
// each card is still on the board once, and undo and redo take them off and bring them back once.
TEST_F(BoardConvergence, ScenesSyncedOnASharedBoardAreOnItOnce)
{
    BoardWriter a(saved, model);
    a.board->syncScenes();
    a.settle();
    ASSERT_EQ(a.cards().size(), 2);
    EXPECT_EQ(a.cards().at(0).sceneID, 1);
    EXPECT_EQ(a.cards().at(1).sceneID, 3);
    EXPECT_EQ(a.cards().at(0).id, a.boardWindow.renamedCards.value(u"string:scene-1"_s));
    EXPECT_EQ(described(a.cards()).join(u'\n').toStdString(), described(NativeBeatCards::cards([&] {
        JSONArray engine;
        for (const JSONObject& card : a.engineCards())
            engine.append(card);
        return engine;
    }())).join(u'\n').toStdString());
    a.document.undoStack()->undo();
    a.settle();
    EXPECT_TRUE(a.cards().isEmpty());
    a.document.undoStack()->redo();
    a.settle();
    EXPECT_EQ(a.cards().size(), 2);
    EXPECT_EQ(a.engineCards().size(), 2);
}
