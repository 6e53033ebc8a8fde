#pragma once

#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayDocumentEditorAdapter.h"
#include "editor/ScreenplayEditorSession.h"
#include "document/ScreenplayDocument.h"

#include <QList>
#include <QPointF>

#include <functional>
#include <memory>

class QWidget;

namespace StripTest {

// An open script with its editor offscreen: a real document, the editor's adapter, a session and the
// editor view, whose background work runs at once.
struct EditorFixture {
    explicit EditorFixture(const QList<ScreenplayElement>& elements);
    ~EditorFixture();

    // Puts the caret into the element with `id`, as a click would, so the session selects it.
    void select(qint64 id);
    const ScreenplayElement& element(qint64 id) const;

    ScreenplayDocument document{ScreenplayDocumentServices{}};
    ScreenplayEditorSession session;
    std::unique_ptr<ScreenplayDocumentEditorAdapter> adapter;
    std::unique_ptr<NativeScreenplayEditor> editor;
};

// Actions scheduled for later, run when the test says so.
struct ManualScheduler {
    std::function<void(int, std::function<void()>)> scheduler()
    {
        return [this](int milliseconds, std::function<void()> action) {
            delays.append(milliseconds);
            actions.append(std::move(action));
        };
    }
    void runAll()
    {
        const auto pending = std::exchange(actions, {});
        for (const auto& action : pending)
            action();
    }
    QList<int> delays;
    QList<std::function<void()>> actions;
};

// Sends a left-button mouse event at `point` (press, move with the button held, or release).
void mouse(QWidget& widget, QEvent::Type type, QPointF point);

QList<ScreenplayElement> elements(std::initializer_list<std::pair<const char*, const char*>> typeAndText);

} // namespace StripTest
