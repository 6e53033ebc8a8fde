#pragma once

// Reaches the engine's shown lines, rendered copies and authorship state from a test: each call runs on
// the engine's thread, so the test thread never touches engine state.

#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/engine/PatchTouch.h"
#include "shared/model/SharedAutomergeChange.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <functional>

struct ShownLinesProbe {
    using Engine = NativeSharedDocumentEngine;

    static void now(Engine& engine, const std::function<void(Engine&)>& body)
    {
        waitForTask(engine.onEngine<void>([&]() -> QCoro::Task<void> {
            body(engine);
            co_return;
        }));
    }

    // The engine holds this saved script as if it had opened it.
    static void hold(Engine& engine, const QByteArray& saved)
    {
        now(engine, [&](Engine& e) {
            if (!e.doc->applyEncodedChanges(saved))
                return;
            e.readable = true;
            e.rebuildLines();
            e.keepRendered();
        });
    }

    // One write into the engine's document, reported as the engine reports a change; `touched` may
    // change the touch first.
    static NativeSharedRemoteChange write(Engine& engine,
                                          const std::function<SharedResult<void>(AutomergeDocument&)>& body,
                                          const std::function<void(PatchTouch&)>& touched = {})
    {
        NativeSharedRemoteChange change;
        now(engine, [&](Engine& e) {
            auto made = SharedAutomerge::change(
                *e.doc, *e.doc->heads(), nullptr,
                [&](AutomergeDocument& working, const NativeChangeAt&) { return body(working); });
            if (!made)
                return;
            PatchTouch touch(made->patches, e.options.identity);
            if (touched)
                touched(touch);
            change = e.updateLines(touch);
            e.keepRendered();
        });
        return change;
    }

    // Another writer's changes taken in, reported the same way.
    static NativeSharedRemoteChange receive(Engine& engine, const QByteArray& changes)
    {
        NativeSharedRemoteChange change;
        now(engine, [&](Engine& e) {
            auto patches = e.doc->applyEncodedChangesWithPatches(changes);
            if (!patches)
                return;
            change = e.updateLines(PatchTouch(*patches, e.options.identity));
            e.keepRendered();
        });
        return change;
    }

    static QByteArray saved(Engine& engine)
    {
        QByteArray bytes;
        now(engine, [&](Engine& e) { bytes = e.doc->save().value_or(QByteArray()); });
        return bytes;
    }

    static AutomergeHeads heads(Engine& engine)
    {
        AutomergeHeads found;
        now(engine, [&](Engine& e) { found = e.doc->heads().value_or(AutomergeHeads()); });
        return found;
    }

    // The engine's shown lines, and the same read afresh from its document.
    static std::pair<ShownLines, ShownLines> linesAndRebuilt(Engine& engine)
    {
        std::pair<ShownLines, ShownLines> found;
        now(engine, [&](Engine& e) {
            found.first = e.lines;
            (void)found.second.rebuild(*e.doc, e.options.identity);
        });
        return found;
    }

    // The engine's lines lose their counted ids, as lines read back from a record have none.
    static void forgetIds(Engine& engine)
    {
        now(engine, [&](Engine& e) {
            e.lines.idOf.reset();
            e.lines.ids = NativeElementIds();
        });
    }

    static QList<AutomergeHeads> kept(Engine& engine)
    {
        QList<AutomergeHeads> found;
        now(engine, [&](Engine& e) {
            for (const auto& copy : e.renderedCopies)
                found.append(copy.heads);
        });
        return found;
    }

    // How many whole copies of the script the kept heads hold, made outright or rebuilt for an edit.
    static int copiesHeld(Engine& engine)
    {
        int found = 0;
        now(engine, [&](Engine& e) {
            QSet<const AutomergeDocument*> copies;
            for (const auto& held : e.renderedCopies) {
                if (held.copy)
                    copies.insert(held.copy.get());
                if (held.base && held.base->copy)
                    copies.insert(held.base->copy.get());
            }
            found = int(copies.size());
        });
        return found;
    }

    // Whether a copy at the heads is kept (and so used), and which heads were used last.
    static std::pair<bool, std::optional<AutomergeHeads>> use(Engine& engine, const AutomergeHeads& heads)
    {
        std::pair<bool, std::optional<AutomergeHeads>> found;
        now(engine, [&](Engine& e) {
            found.first = e.renderedCopy(heads) != nullptr;
            found.second = e.lastRenderedUsed;
        });
        return found;
    }

    // The kept copy at the heads, asked for as an edit does: its heads and its title page as JSON.
    static std::optional<std::pair<AutomergeHeads, JSONValue>> copyAt(Engine& engine, const AutomergeHeads& heads)
    {
        std::optional<std::pair<AutomergeHeads, JSONValue>> found;
        now(engine, [&](Engine& e) {
            AutomergeDocument* copy = e.renderedCopy(heads);
            if (!copy)
                return;
            auto at = copy->heads();
            auto page = copy->get(AutomergeObjectId::root(), QStringLiteral("titlePage"));
            if (!at || !page || !*page)
                return;
            const auto* object = std::get_if<AutomergeObject>(&**page);
            auto json = object ? copy->toJson(object->id) : std::expected<JSONValue, AutomergeError>(JSONValue());
            found.emplace(*at, json ? *json : JSONValue());
        });
        return found;
    }

    static void keepRendered(Engine& engine)
    {
        now(engine, [](Engine& e) { e.keepRendered(); });
    }

    static void addEvidence(Engine& engine, const QString& actor, const QString& authorId)
    {
        now(engine, [&](Engine& e) { e.evidence.add(actor, authorId, false); });
    }

    // The heads seen at the last opening here and those of this opening.
    static void opened(Engine& engine, const std::optional<AutomergeHeads>& seenBefore, const AutomergeHeads& openedAt)
    {
        now(engine, [&](Engine& e) {
            e.seenBefore = seenBefore;
            e.openedAt = openedAt;
        });
    }
};
