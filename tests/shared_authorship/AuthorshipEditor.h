/*
 * Builds a document from a list of elements and shows it in a working editor, so that a test can
 * put a layer over laid-out text. Document, adapter and editor are made in that order because each
 * is built on the one before, and they come down in reverse. Work the editor hands out runs at
 * once, and settle() lets queued events through before a test looks at positions.
 */
#pragma once

// A real document in an offscreen editor, for the views drawn over its text.

#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentServices.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayDocumentEditorAdapter.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayTextView.h"
#include "model/QuirewellDocumentModel.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

namespace {

struct AuthorshipEditor {
    explicit AuthorshipEditor(const QList<ScreenplayElement>& elements, QSize size = {900, 700})
        : document(std::make_unique<ScreenplayDocument>(ScreenplayDocumentServices{}))
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(QStringLiteral("Authorship"));
        model.elements = elements;
        document->setInitialModel(model);
        adapter = std::make_unique<ScreenplayDocumentEditorAdapter>(*document);
        // Drops whatever the session schedules, so no timed work runs during a test.
        session.setScheduler([](int, std::function<void()>) {});
        auto now = [](std::function<void()> work, std::function<void()> done) {
            work();
            done();
        };
        editor = std::make_unique<NativeScreenplayEditor>(*adapter, session, true, nullptr, now);
        editor->resize(size);
        editor->show();
        // In a real window nothing paints before the window is on screen.
        (void)QTest::qWaitForWindowExposed(editor.get());
        settle();
    }
    ~AuthorshipEditor()
    {
        // The editor was built on the adapter, so it has to go first.
        editor.reset();
        adapter.reset();
    }

    ScreenplayTextView& view() const { return *editor->textView(); }
    static void settle()
    {
        // Handling one event can post another, so one pass may not be enough.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<ScreenplayDocument> document;
    ScreenplayEditorSession session;
    std::unique_ptr<ScreenplayDocumentEditorAdapter> adapter;
    std::unique_ptr<NativeScreenplayEditor> editor;
};

} // namespace
