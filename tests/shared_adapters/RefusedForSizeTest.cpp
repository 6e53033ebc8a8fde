// Edits the real engine refuses because their change could never be sealed (a paste of 4,190,000
// three-byte characters, 12,570,000 bytes): the refusal is drawn back, while what the writer typed in the
// editor and in title-page fields as the refused send was under way stays and goes out next; a card edit
// refused so says why.

#include "AdaptersTestSupport.h"

#include "shared_adapters/binding/NativeSharedBoardSync.h"
#include "shared_adapters/binding/NativeSharedBoardWindow.h"
#include "shared_adapters/binding/NativeSharedEditorBinding.h"
#include "shared_adapters/binding/NativeSharedFieldSync.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "support/SharedStorageSupport.h"
#include "support/TaskWait.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>

#include <atomic>

#include <gtest/gtest.h>

namespace {

using Binding = NativeSharedEditorBinding;

const QString CardId = u"0b5f7c1e-2f4a-4c3e-9d1b-6a7e8f9a0b1c"_s;
// Cards are asked of the engine under this prefixed key, while the card's own id field holds the
// bare id.
const QString CardKey = u"string:"_s + CardId;

QString paste()
{
    // U+20AC is one QChar in memory but three bytes in UTF-8, so counting characters alone would
    // understate what has to be sealed.
    return QString(4'190'000, QChar(0x20AC));
}

// Id and order are fixed and the title is the one thing that varies, so two calls give two states
// of the same card, not two cards.
JSONValue card(const QString& title)
{
    return JSONValue(
        JSONObject{{u"id"_s, JSONValue(CardId)}, {u"title"_s, JSONValue(title)}, {u"order"_s, JSONValue(1.0)}});
}

// The engine's editing interface, with each answer held back while `hold` is set: the test types while
// the send is under way, however fast the engine answers.
class SizeHeldEditing final : public NativeSharedEditing {
public:
    explicit SizeHeldEditing(std::shared_ptr<NativeSharedEditing> inner)
        : m_inner(std::move(inner))
    {}

    bool hold = false;

    // The inner engine is awaited first and the hold comes after it. A parked edit has therefore
    // already been decided by the engine; what is delayed is the caller's learning of it.
    QCoro::Task<Outcome> edit(NativeSharedEdit request) override
    {
        Outcome outcome = co_await m_inner->edit(std::move(request));
        struct Wait {
            SizeHeldEditing* owner;
            // The flag is read when the answer arrives, not when the edit was called. With hold
            // unset the coroutine goes straight on without suspending.
            bool await_ready() const noexcept { return !owner->hold; }
            // A parked handle is resumed by nothing but release(), so a test that sets hold has to
            // call it or the sender stays in flight.
            void await_suspend(std::coroutine_handle<> handle) { owner->m_waiters.push_back(handle); }
            void await_resume() const noexcept {}
        };
        // Named: GCC 12 mishandles a braced temporary inside co_await.
        Wait wait{this};
        co_await wait;
        co_return outcome;
    }
    QCoro::Task<SharedResult<std::optional<NativeDocumentFields>>> documentFields() override
    {
        return m_inner->documentFields();
    }
    QCoro::Task<SharedResult<QMap<QString, std::optional<JSONObject>>>> boardCards(QSet<QString> keys) override
    {
        return m_inner->boardCards(std::move(keys));
    }
    QCoro::Task<Shown> shown() override { return m_inner->shown(); }
    std::function<void()> subscribe(Handler handler) override { return m_inner->subscribe(std::move(handler)); }

    // Answers the engine gave that wait for release().
    qsizetype waiting() const { return qsizetype(m_waiters.size()); }
    // Resumes the parked edits one after another on the calling thread, so code that follows each
    // answer may run before this returns.
    void release()
    {
        // Cleared before anything is resumed, because a resumed sender may start its next edit at
        // once and that one must not be parked.
        hold = false;
        // The list is swapped out before the loop, so an edit that parks during a resume appends
        // to the emptied member and not to the vector being walked.
        for (std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
            waiter.resume();
    }

private:
    std::shared_ptr<NativeSharedEditing> m_inner;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// Runs a real engine on a saved script of three lines and one card, and counts the changeTooLarge
// problems it logs. Tests that need to act during a send go through held; the others use editing
// directly.
class RefusedForSize : public SharedModelFixture {
protected:
    void SetUp() override
    {
        SharedModelFixture::SetUp();
        NativeSharedEngineOptions options = parts.options();
        // Called on the engine's thread.
        options.log = [count = refusals](const NativeSharedProblem& problem) {
            if (problem.kind == NativeSharedProblem::Kind::changeTooLarge)
                ++*count;
        };
        engine = NativeSharedDocumentEngine::make(options);
        QuirewellDocumentModel model = script(lines);
        // The card has to be in the engine's script beforehand, so that a refused card edit has an
        // earlier title to go back to.
        model.beats = {card(u"Arrival"_s)};
        const QByteArray saved = take(
            take(NativeSharedScriptModel::create(model, u"user-1"_s, u"ann@example.com"_s, actor('a'), fixedTime()))
                .save());
        Live::hold(*engine, saved);
        editing = std::make_shared<NativeSharedEngineEditing>(engine);
        held = std::make_shared<SizeHeldEditing>(editing);
    }
    void TearDown() override { waitForTask(engine->close()); }

    QStringList engineTexts() const { return textsOf(waitForTask(engine->visibleElements())); }
    bool refusedOnce() const { return *refusals == 1; }

    const QList<ScreenplayElement> lines{line(1, u"INT. KITCHEN - NIGHT"_s, u"scene"_s),
                                         line(2, u"Rain against the glass."_s), line(3, u"Mara waits."_s)};
    EngineParts parts;
    std::shared_ptr<std::atomic<int>> refusals = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<NativeSharedDocumentEngine> engine;
    std::shared_ptr<NativeSharedEngineEditing> editing;
    std::shared_ptr<SizeHeldEditing> held;
};

TEST_F(RefusedForSize, TypingInTheEditorWhileTheRefusedPasteWasUnderWayIsKept)
{
    EditorWindow window(lines);
    const auto binding = std::make_shared<Binding>(held, nullptr, &window.document, waitForTask(engine->heads()),
                                                   window.document.undoStack());
    QStringList notices;
    binding->setOnNotice([&](const QString& text) { notices.append(text); });
    shareEditable(window.document, binding);
    window.editor->updateView();

    // Set before the paste, so the answer cannot reach the binding until the typing below is done.
    held->hold = true;
    window.caretAt(2, 23); // "Rain against the glass.|"
    QApplication::clipboard()->setText(paste());
    window.view().paste();
    ASSERT_TRUE(binding->inFlight());
    // The writer goes on typing after the paste, then on the next line, before the engine has answered.
    QTest::keyClicks(&window.view(), u" Thunder."_s);
    // Typing on a second line checks both cases: text joined to the refused paste in one line, and
    // text in a line the paste never touched.
    window.caretAt(3, 11);
    QTest::keyClicks(&window.view(), u" Still."_s);
    // The typing is remembered as the next send to make, since the paste is still in flight.
    EXPECT_EQ(binding->wanted(), Binding::Trigger::typing);

    // One parked answer means the engine has decided on the paste and the binding has not started
    // a second edit beside it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->waiting() == 1; }, 120'000));
    held->release();
    const QStringList expected{u"INT. KITCHEN - NIGHT"_s, u"Rain against the glass. Thunder."_s,
                               u"Mara waits. Still."_s};
    // The engine's own lines are compared here, not the window's. They can match only after the
    // follow-up send has carried both typed pieces without the paste.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engineTexts() == expected; }, 60'000))
        << engineTexts().join(u'|').left(200).toStdString();
    waitForTask(binding->settled());
    QCoreApplication::processEvents();

    EXPECT_EQ(window.texts(), expected);
    EXPECT_FALSE(binding->hasUnsent());
    EXPECT_EQ(notices, (QStringList{u"That's too much text to add to a shared script at once."_s}));
    EXPECT_TRUE(refusedOnce());
    EXPECT_NE(engine->status(), NativeSharedSyncStatus::tooLarge);

    // The caret stays where the writer was typing.
    const ScreenplaySelectionSnapshot caret = window.view().selectionSnapshot();
    EXPECT_EQ(caret.elementID, 3);
    EXPECT_EQ(caret.offset, 18);

    const QSizeF size = window.view().logicalSize();
    QImage image(QSize(int(size.width()), 320), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    window.view().paintContents(painter, QRectF(QPointF(0, 0), QSizeF(size.width(), 320)));
    painter.end();
    EXPECT_TRUE(image.save(artifactFolder() + u"/refused-paste-typing-kept.png"_s));
    waitForTask(binding->dispose());
}

TEST_F(RefusedForSize, TitlePageTypingWhileTheRefusedFieldSendWasUnderWayIsKept)
{
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    document.setInitialModel(script(lines));
    const auto clock = std::make_shared<ManualClock>();
    NativeSharedFieldSync sync(held, &document, clock);

    held->hold = true;
    document.titlePage().updateField(u"notes"_s, paste());
    sync.localChange();
    // The wait before a send runs on the manual clock, so it is moved on by hand and no real time
    // is spent on it.
    clock->advance(0.3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync.isSending(); }, 10'000));
    // Under way: the writer types on in that field and fills in another.
    document.titlePage().updateField(u"notes"_s, paste() + u" Draft two."_s);
    sync.localChange();
    document.titlePage().updateField(u"credit"_s, u"Written by"_s);
    sync.localChange();

    ASSERT_TRUE(QTest::qWaitFor([&] { return held->waiting() == 1; }, 120'000));
    // This also clears hold, so the flush further down is answered without being parked.
    held->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync.isSending(); }, 60'000));
    EXPECT_TRUE(refusedOnce());

    const QMap<QString, QString> shown = document.model().titlePageFields();
    EXPECT_EQ(shown.value(u"notes"_s), u" Draft two."_s);
    EXPECT_EQ(shown.value(u"credit"_s), u"Written by"_s);
    // The refused send is over, yet the sync must still count as unsent; otherwise the flush would
    // have no reason to send the surviving text.
    EXPECT_TRUE(sync.unsent());

    // They go out with the next send, and the script holds them.
    waitForTask(sync.flush());
    EXPECT_FALSE(sync.unsent());
    const auto fields = waitForTask(engine->documentFields());
    // Two layers are checked: the result may be an error, and a successful result may still hold
    // no fields.
    ASSERT_TRUE(fields && *fields);
    const JSONObject* page = (*fields)->titlePage.as<JSONObject>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->value(u"notes"_s), JSONValue(u" Draft two."_s));
    EXPECT_EQ(page->value(u"credit"_s), JSONValue(u"Written by"_s));
    sync.stop();
}

TEST_F(RefusedForSize, ACardEditRefusedForItsSizeGoesBackAndSaysSo)
{
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    QuirewellDocumentModel model = script(lines);
    model.beats = {card(u"Arrival"_s)};
    document.setInitialModel(model);
    NativeSharedBoardWindow window;
    // The unheld interface is enough here, because nothing is typed while the edit is under way.
    NativeSharedBoardSync sync(editing, &document, &window, waitForTask(engine->heads()));
    // With the general cannot-edit message wired in, the notice check below also shows that the
    // size message is the one the board is left with.
    sync.onRefused = [&window] { window.sayCannotEdit(); };

    // The board's own edit: the card's title becomes the paste, then the edit goes to the engine.
    const JSONValue pasted = card(paste());
    QuirewellDocumentModel edited = document.model();
    edited.beats = {pasted};
    // The document shows the new title before the engine is asked, so the refusal has something
    // visible to undo.
    document.storageHost().showSharedModel(edited);
    // The first list is the cards before the edit and the second the cards after it.
    sync.send({card(u"Arrival"_s)}, {pasted}, std::nullopt, false);
    waitForTask(sync.drained());

    EXPECT_TRUE(refusedOnce());
    ASSERT_EQ(document.model().beats.size(), 1);
    EXPECT_EQ(document.model().beats[0].as<JSONObject>()->value(u"title"_s), JSONValue(u"Arrival"_s));
    EXPECT_EQ(window.boardNotice(), u"That's too much text to add to a shared script at once."_s);
    EXPECT_FALSE(window.boardSaid());
    const auto cards = waitForTask(engine->boardCards({CardKey}));
    // The outer check is for a failed request, the inner one for a key that has no card.
    ASSERT_TRUE(cards && cards->value(CardKey));
    EXPECT_EQ(cards->value(CardKey)->value(u"title"_s), JSONValue(u"Arrival"_s));

    sync.stop();
}

} // namespace
