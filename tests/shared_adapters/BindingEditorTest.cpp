// The binding between a real engine and a real document window with its editor, offscreen: the
// writer's typing reaches the engine, another writer's typing is drawn without moving the caret, and
// the paste limit holds at exactly 4,194,304 units.

#include "AdaptersTestSupport.h"
#include "../shared/engine/RebuildLines.h"

#include "shared_adapters/binding/NativeSharedEditorBinding.h"
#include "support/SharedStorageSupport.h"
#include "support/TaskWait.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <coroutine>
#include <deque>

namespace {

using Binding = NativeSharedEditorBinding;

// One writer's engine holding the script, with the editing interface the window's adapters use.
struct Writer {
    EngineParts parts;
    std::shared_ptr<NativeSharedDocumentEngine> engine = NativeSharedDocumentEngine::make(parts.options());
    std::shared_ptr<NativeSharedEngineEditing> editing;

    explicit Writer(const QByteArray& saved)
    {
        Live::hold(*engine, saved);
        editing = std::make_shared<NativeSharedEngineEditing>(engine);
    }
    QStringList texts() const { return textsOf(waitForTask(engine->visibleElements())); }
    // Retypes line `index` as another writer's editor would.
    void retype(qsizetype index, const QString& text)
    {
        QList<ScreenplayElement> before;
        for (const NativeVisibleElement& shown : waitForTask(engine->visibleElements()))
            before.append(shown.element);
        QList<ScreenplayElement> after = before;
        after[index].setText(text);
        const auto outcome = waitForTask(
            engine->edit(NativeSharedEdit{NativeSharedEdit::ElementsHere{before, after, std::nullopt, {}, false}}));
        ASSERT_TRUE(outcome.has_value());
    }
};

class BindingEditor : public SharedModelFixture {
protected:
    void SetUp() override
    {
        SharedModelFixture::SetUp();
        saved = take(take(NativeSharedScriptModel::create(script(lines), u"user-1"_s, u"ann@example.com"_s, actor('a'),
                                                          fixedTime()))
                         .save());
        writer = std::make_unique<Writer>(saved);
        window = std::make_unique<EditorWindow>(lines);
        const AutomergeHeads heads = waitForTask(writer->engine->heads());
        binding =
            std::make_shared<Binding>(writer->editing, nullptr, &window->document, heads, window->document.undoStack());
        shareEditable(window->document, binding);
        window->editor->updateView(); // the editor attaches the binding
        binding->setOnNotice([this](const QString& text) { notices.append(text); });
    }
    void TearDown() override
    {
        if (binding)
            waitForTask(binding->dispose());
        waitForTask(writer->engine->close());
    }
    void settle()
    {
        waitForTask(binding->settled());
        QCoreApplication::processEvents();
    }

    const QList<ScreenplayElement> lines{line(1, u"INT. KITCHEN - NIGHT"_s, u"scene"_s),
                                         line(2, u"Rain against the glass."_s), line(3, u"Mara waits."_s)};
    QByteArray saved;
    std::unique_ptr<Writer> writer;
    std::unique_ptr<EditorWindow> window;
    std::shared_ptr<Binding> binding;
    QStringList notices;
};

TEST_F(BindingEditor, AttachingGivesTheTextViewTheSharedFields)
{
    EXPECT_EQ(binding->textView(), &window->view());
    EXPECT_EQ(window->view().sharedPasteLimit(), 4'194'304);
    EXPECT_NE(window->view().sharedUndo(), nullptr);
    EXPECT_FALSE(window->view().isUndoRedoEnabled());
}

TEST_F(BindingEditor, TypingReachesTheEngine)
{
    window->caretAt(3, 11);
    window->type(u" And waits"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer->texts().value(2) == u"Mara waits. And waits"_s; }, 10'000));
    settle();
    EXPECT_FALSE(binding->hasUnsent());
    EXPECT_EQ(window->texts(), writer->texts());
}

// The lines the next edit is made against are the engine's own, after the writer's typing landed and after
// another writer's change was drawn: what the binding keeps of them stays true to the engine.
TEST_F(BindingEditor, TheLinesTheNextEditStartsFromAreTheEngines)
{
    const auto engineLines = [&] {
        QList<ScreenplayElement> lines;
        for (const NativeVisibleElement& shown : waitForTask(writer->engine->visibleElements()))
            lines.append(shown.element);
        return lines;
    };
    window->caretAt(3, 11);
    window->type(u" And waits"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer->texts().value(2) == u"Mara waits. And waits"_s; }, 10'000));
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return binding->renderedHeads() == binding->latest().heads; }, 10'000));
    EXPECT_TRUE(binding->base() == engineLines());
    EXPECT_TRUE(binding->pending() == binding->base());

    Writer other(saved);
    other.retype(0, u"INT. KITCHEN - DAY"_s);
    Live::receive(*writer->engine, *other.engine);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->texts().value(0) == u"INT. KITCHEN - DAY"_s; }, 10'000));
    settle();
    EXPECT_TRUE(binding->base() == engineLines());
    EXPECT_TRUE(binding->pending() == binding->base());
    EXPECT_EQ(window->texts(), writer->texts());
}

TEST_F(BindingEditor, AnotherWritersTypingIsDrawnWithoutMovingTheCaret)
{
    window->caretAt(3, 5); // "Mara |waits."
    Writer other(saved);
    other.retype(1, u"Rain hammers against the glass."_s);
    Live::receive(*writer->engine, *other.engine);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->texts().value(1) == u"Rain hammers against the glass."_s; }, 10'000));

    const ScreenplaySelectionSnapshot caret = window->view().selectionSnapshot();
    EXPECT_EQ(caret.elementID, 3);
    EXPECT_EQ(caret.offset, 5);
    EXPECT_EQ(caret.length, 0);
    EXPECT_EQ(window->view().document()->findBlockByNumber(1).text(), u"Rain hammers against the glass."_s);

    // The writer goes on typing where the caret stands.
    window->type(u"still "_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer->texts().value(2) == u"Mara still waits."_s; }, 10'000));
    settle();
    EXPECT_EQ(writer->texts(),
              (QStringList{u"INT. KITCHEN - NIGHT"_s, u"Rain hammers against the glass."_s, u"Mara still waits."_s}));

    // The first page as the writer sees it.
    const QSizeF size = window->view().logicalSize();
    QImage image(QSize(int(size.width()), 320), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    window->view().paintContents(painter, QRectF(QPointF(0, 0), QSizeF(size.width(), 320)));
    painter.end();
    EXPECT_TRUE(image.save(artifactFolder() + u"/remote-typing.png"_s));
}

// The engine's editing interface with each edit held until the test lets it go: the writer's send stays in
// flight while other writers' changes reach the engine, as on a busy computer.
class HeldEditing final : public NativeSharedEditing {
public:
    explicit HeldEditing(std::shared_ptr<NativeSharedEditing> engine)
        : m_engine(std::move(engine))
    {}

    QCoro::Task<Outcome> edit(NativeSharedEdit request) override
    {
        if (holding) {
            Gate gate{this};
            co_await gate;
        }
        const std::shared_ptr<NativeSharedEditing> engine = m_engine;
        co_return co_await engine->edit(std::move(request));
    }
    QCoro::Task<SharedResult<std::optional<NativeDocumentFields>>> documentFields() override
    {
        const std::shared_ptr<NativeSharedEditing> engine = m_engine;
        co_return co_await engine->documentFields();
    }
    QCoro::Task<SharedResult<QMap<QString, std::optional<JSONObject>>>> boardCards(QSet<QString> keys) override
    {
        const std::shared_ptr<NativeSharedEditing> engine = m_engine;
        co_return co_await engine->boardCards(std::move(keys));
    }
    QCoro::Task<Shown> shown() override
    {
        const std::shared_ptr<NativeSharedEditing> engine = m_engine;
        co_return co_await engine->shown();
    }
    std::function<void()> subscribe(Handler handler) override { return m_engine->subscribe(std::move(handler)); }

    qsizetype waiting() const { return qsizetype(m_waiting.size()); }
    // Lets the oldest held edit go on to the engine.
    void release()
    {
        ASSERT_FALSE(m_waiting.empty());
        const std::coroutine_handle<> next = m_waiting.front();
        m_waiting.pop_front();
        next.resume();
    }

    bool holding = true;

private:
    struct Gate {
        HeldEditing* held;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { held->m_waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<NativeSharedEditing> m_engine;
    std::deque<std::coroutine_handle<>> m_waiting;
};

// A writer who goes on typing while each send is in flight never lets the window draw; meanwhile another
// writer's batches reach the engine, many more between the drawing and each edit than the engine keeps copies
// for. No edit rebuilds the script from its history (the fall that once held a long session: each rebuild slow
// enough for the next edit to come at the same old heads), and once typing stops the window shows both
// writers' lines, every letter once.
TEST_F(BindingEditor, TypingThroughManyBatchesFromAnotherWriterNeverRebuildsTheScript)
{
    RebuildLines rebuilds;
    auto held = std::make_shared<HeldEditing>(writer->editing);
    waitForTask(binding->dispose());
    binding = std::make_shared<Binding>(held, nullptr, &window->document, waitForTask(writer->engine->heads()),
                                        window->document.undoStack());
    shareEditable(window->document, binding);
    window->editor->updateView();
    ASSERT_EQ(binding->textView(), &window->view());

    Writer other(saved);
    QString othersLine = lines[1].text();
    window->caretAt(3, 10); // "Mara waits|."
    QString typed;
    for (int round = 0; round < 8; ++round) {
        window->type(u"x"_s);
        typed += u'x';
        ASSERT_TRUE(QTest::qWaitFor([&] { return held->waiting() == 1; }, 10'000));
        for (int batch = 0; batch < 6; ++batch) {
            othersLine += u" b%1.%2"_s.arg(round).arg(batch);
            other.retype(1, othersLine);
            Live::receive(*writer->engine, *other.engine);
        }
        window->type(u"y"_s);
        typed += u'y';
        held->release();
        // The typing kept during the flight goes out at once, at the heads the window drew before it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return held->waiting() == 1; }, 10'000));
    }
    held->holding = false;
    held->release();
    settle();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !binding->inFlight() && !binding->hasUnsent() && binding->renderedHeads() == binding->latest().heads;
        },
        10'000));

    EXPECT_EQ(RebuildLines::forked.load(), 0);
    EXPECT_EQ(RebuildLines::rebuilt.load(), 0);
    const QStringList expected{lines[0].text(), othersLine, u"Mara waits"_s + typed + u"."_s};
    EXPECT_EQ(writer->texts(), expected);
    EXPECT_EQ(window->texts(), expected);
}

// The limit is the text view's, with the binding's figure: the engine's side of a paste this long is the
// engine's own test.
TEST(BindingPasteLimit, APasteOfTheLimitIsTakenAndOneUnitMoreIsRefused)
{
    const QList<ScreenplayElement> lines{line(1, u"Mara waits."_s)};
    EditorWindow window(lines);
    auto engine = std::make_shared<ScriptedEditing>();
    engine->autoAnswer = [](const NativeSharedEdit&) { return landed(1); };
    auto binding =
        std::make_shared<Binding>(engine, nullptr, &window.document, AutomergeHeads{}, window.document.undoStack());
    QStringList notices;
    binding->setOnNotice([&](const QString& text) { notices.append(text); });
    shareEditable(window.document, binding);
    window.editor->updateView();
    window.caretAt(1, 11);

    QApplication::clipboard()->setText(QString(4'194'305, u'x'));
    window.view().paste();
    EXPECT_EQ(notices, (QStringList{u"That's too much text to add to a shared script at once."_s}));
    EXPECT_EQ(window.texts(), (QStringList{u"Mara waits."_s}));
    EXPECT_TRUE(engine->calls.empty());

    QApplication::clipboard()->setText(QString(4'194'304, u'x'));
    window.view().paste();
    EXPECT_EQ(notices.size(), 1);
    EXPECT_EQ(window.texts().value(0).size(), 11 + 4'194'304);
    ASSERT_EQ(engine->calls.size(), 1u);
    EXPECT_EQ(std::get<NativeSharedEdit::Elements>(engine->calls[0]->edit.value).after[0].text().size(),
              11 + 4'194'304);
}

} // namespace
