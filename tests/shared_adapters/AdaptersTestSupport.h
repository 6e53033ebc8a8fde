#pragma once

// What the adapter tests share: a scripted stand-in for the session's editing interface (each edit
// waits until the test answers it), a real engine holding a script, and a document with an editor.

#include "../shared/SharedModelTestSupport.h"
#include "../shared/engine/EngineTestSupport.h"

#include "document/ScreenplayDocument.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayDocumentEditorAdapter.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayTextView.h"
#include "shared_adapters/binding/NativeSharedEditing.h"
#include "shared_adapters/binding/NativeSharedEngineEditing.h"
#include "shared/engine/PatchTouch.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QTest>

#include <coroutine>
#include <deque>
#include <map>

using namespace Qt::StringLiterals;

namespace {

struct AdaptersTag {};

} // namespace

// Holds a script in an engine as if it had opened it, and brings another writer's changes in as the
// engine reports them.
template<> struct NativeSharedEngineTesting<AdaptersTag> {
    using Engine = NativeSharedDocumentEngine;

    static void now(Engine& engine, const std::function<void(Engine&)>& body)
    {
        waitForTask(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            body(engine);
            co_return;
        }));
    }

    static void hold(Engine& engine, const QByteArray& saved)
    {
        now(engine, [&](Engine& e) {
            if (!e.doc->applyEncodedChanges(saved))
                return;
            e.readable = true;
            e.rebuildLines();
            e.keepRendered();
            e.publish();
        });
    }

    static QByteArray saved(Engine& engine)
    {
        QByteArray bytes;
        now(engine, [&](Engine& e) { bytes = e.doc->save().value_or(QByteArray()); });
        return bytes;
    }

    // Everything `from` holds, merged into `into` and sent as a remote event.
    static void receive(Engine& into, Engine& from)
    {
        const QByteArray changes = saved(from);
        now(into, [&](Engine& e) {
            auto patches = e.doc->applyEncodedChangesWithPatches(changes);
            if (!patches || patches->isEmpty())
                return;
            const NativeSharedRemoteChange change = e.updateLines(PatchTouch(*patches, e.options.identity));
            e.keepRendered();
            e.send(NativeSharedEngineEvent{NativeSharedEngineEvent::Remote{change}});
        });
    }
};

namespace {

using Live = NativeSharedEngineTesting<AdaptersTag>;

// The editing interface with the engine replaced by the test: every edit is recorded and waits until
// the test answers it; events are sent by the test.
class ScriptedEditing final : public NativeSharedEditing {
public:
    struct Call {
        NativeSharedEdit edit;
        std::optional<Outcome> outcome;
        std::coroutine_handle<> waiter;
    };

    // Answers every later edit at once with this, instead of waiting.
    std::function<Outcome(const NativeSharedEdit&)> autoAnswer;
    std::optional<NativeDocumentFields> fields;
    QMap<QString, std::optional<JSONObject>> cards;
    Shown shownNow;
    int fieldReads = 0;
    QList<QSet<QString>> cardReads;

    QCoro::Task<Outcome> edit(NativeSharedEdit request) override
    {
        auto call = std::make_shared<Call>(Call{std::move(request), std::nullopt, {}});
        calls.push_back(call);
        if (autoAnswer)
            call->outcome = autoAnswer(call->edit);
        struct Wait {
            std::shared_ptr<Call> call;
            bool await_ready() const noexcept { return call->outcome.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) { call->waiter = handle; }
            void await_resume() const noexcept {}
        };
        // Named: GCC 12 mishandles a braced temporary inside co_await.
        Wait wait{call};
        co_await wait;
        co_return *call->outcome;
    }
    QCoro::Task<SharedResult<std::optional<NativeDocumentFields>>> documentFields() override
    {
        ++fieldReads;
        // A copy: GCC 12 moves from a member named in co_return.
        std::optional<NativeDocumentFields> answer = fields;
        co_return answer;
    }
    QCoro::Task<SharedResult<QMap<QString, std::optional<JSONObject>>>> boardCards(QSet<QString> keys) override
    {
        cardReads.append(keys);
        QMap<QString, std::optional<JSONObject>> found;
        for (const QString& key : keys)
            found.insert(key, cards.value(key));
        co_return found;
    }
    QCoro::Task<Shown> shown() override
    {
        Shown answer = shownNow;
        co_return answer;
    }
    std::function<void()> subscribe(Handler handler) override
    {
        const int number = ++next;
        handlers.emplace(number, std::move(handler));
        return [this, number] { handlers.erase(number); };
    }

    void send(const NativeSharedEngineEvent& event)
    {
        for (auto& [number, handler] : std::map<int, Handler>(handlers))
            handler(event);
    }
    // Answers the oldest unanswered edit.
    void answer(Outcome outcome)
    {
        for (const auto& call : calls) {
            if (!call->outcome) {
                call->outcome = std::move(outcome);
                if (call->waiter)
                    call->waiter.resume();
                return;
            }
        }
        ADD_FAILURE() << "no edit waits for an answer";
    }
    qsizetype waiting() const
    {
        return std::count_if(calls.begin(), calls.end(), [](const auto& call) { return !call->outcome; });
    }

    std::deque<std::shared_ptr<Call>> calls;
    std::map<int, Handler> handlers;
    int next = 0;
};

[[maybe_unused]] NativeSharedEditing::Outcome landed(qint64 serial, QMap<qint64, qint64> idChanges = {})
{
    NativeSharedEditResult result;
    result.serial = serial;
    result.idChanges = std::move(idChanges);
    return result;
}

[[maybe_unused]] NativeSharedEditing::Outcome refused(NativeSharedEngineError::Kind kind)
{
    return std::unexpected(NativeSharedEditFailure(NativeSharedEngineError(kind)));
}

[[maybe_unused]] QString artifactFolder()
{
    const QString folder = QwTest::artifactDir() + u"/shared_adapters"_s;
    QDir().mkpath(folder);
    return folder;
}

// An open document with its editor, offscreen.
struct EditorWindow {
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    ScreenplayEditorSession session;
    std::unique_ptr<ScreenplayDocumentEditorAdapter> adapter;
    std::unique_ptr<NativeScreenplayEditor> editor;

    explicit EditorWindow(const QList<ScreenplayElement>& lines)
    {
        QuirewellDocumentModel model = script(lines);
        document.setInitialModel(model);
        adapter = std::make_unique<ScreenplayDocumentEditorAdapter>(document);
        editor = std::make_unique<NativeScreenplayEditor>(*adapter, session, true);
        editor->resize(900, 700);
    }
    ScreenplayTextView& view() const { return *editor->textView(); }
    QStringList texts() const
    {
        QStringList found;
        for (const ScreenplayElement& element : document.model().elements)
            found.append(element.text());
        return found;
    }
    // Places the caret in the line with this id, `offset` units in.
    void caretAt(qint64 id, qsizetype offset)
    {
        qsizetype position = 0;
        for (const ScreenplayElement& element : document.model().elements) {
            if (element.id() == id)
                break;
            position += element.text().size() + 1;
        }
        QTextCursor cursor = view().textCursor();
        cursor.setPosition(int(position + offset));
        view().setTextCursor(cursor);
    }
    void type(const QString& text)
    {
        QTest::keyClicks(&view(), text);
        QCoreApplication::processEvents();
    }
};

[[maybe_unused]] QStringList textsOf(const QList<ScreenplayElement>& lines)
{
    QStringList texts;
    for (const ScreenplayElement& element : lines)
        texts.append(element.text());
    return texts;
}

[[maybe_unused]] QStringList textsOf(const QList<NativeVisibleElement>& lines)
{
    QStringList texts;
    for (const NativeVisibleElement& element : lines)
        texts.append(element.element.text());
    return texts;
}

} // namespace
