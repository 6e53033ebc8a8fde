#pragma once

#include "editor/AutocorrectPreferences.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayEditorDocument.h"
#include "editor/ScreenplayEditorSession.h"
#include "model/ScreenplayElement.h"
#include "platform/Defaults.h"
#include "textservices/SpellChecker.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

class ScreenplayTextView;

namespace EditorTest {

// A document that keeps its elements and an undo history in memory and records each edit it takes.
class FakeDocument final : public ScreenplayEditorDocument {
public:
    explicit FakeDocument(QList<ScreenplayElement> elements = {}, QObject* parent = nullptr);

    const ScreenplayElementList& elements() const override { return m_elements; }
    std::optional<ScriptAssistSettings> scriptAssist() const override { return m_scriptAssist; }
    bool canEdit() const override { return m_canEdit; }
    void replaceElements(const ScreenplayElementList& elements, std::optional<EditedRange> editedRange) override;
    bool canUndo() const override { return !m_undo.isEmpty(); }
    bool canRedo() const override { return !m_redo.isEmpty(); }
    void undo() override;
    void redo() override;

    // A change from outside the editor (a command, another writer): not an edit of the writer's.
    void setElements(const QList<ScreenplayElement>& elements);
    // Another writer's lines, told as a document tells them: the stretch that changed, then changed().
    void showOtherWriters(const QList<ScreenplayElement>& elements);
    void setCanEdit(bool canEdit);
    // Whether the editor takes the document for a shared script's (another writer's lines matched by id).
    void setShared(bool shared) { m_shared = shared; }
    bool hasSharedEditor() const override { return m_shared; }
    void setScriptAssist(std::optional<ScriptAssistSettings> settings) { m_scriptAssist = std::move(settings); }

    int editCount() const { return m_editCount; }
    const QList<std::optional<EditedRange>>& editedRanges() const { return m_ranges; }

private:
    ScreenplayElementList m_elements;
    std::optional<ScriptAssistSettings> m_scriptAssist;
    bool m_canEdit = true;
    bool m_shared = false;
    QList<ScreenplayElementList> m_undo;
    QList<ScreenplayElementList> m_redo;
    QList<std::optional<EditedRange>> m_ranges;
    int m_editCount = 0;
};

// An offscreen editor on a fake document: background work runs at once on the main thread, and the
// session's page-indicator flushes wait until the test runs them.
struct Harness {
    explicit Harness(const QList<ScreenplayElement>& elements = {},
                     NativeEditorViewMode mode = NativeEditorViewMode::Page);
    ~Harness();

    ScreenplayTextView& view() const { return *editor->textView(); }
    // Puts the caret at an offset of an element's text.
    void caretAt(qint64 id, qsizetype offset) const;
    void caretAtEnd() const;
    void type(const QString& text) const;
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    // Runs what the editor left for later turns of the event loop.
    void settle() const;
    void runScheduled();

    FakeDocument document;
    // The writer's autocorrect choices, over defaults of the harness's own.
    QTemporaryDir folder;
    Defaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    AutocorrectPreferences autocorrect{defaults};
    // American English from the system's dictionaries, with no learned words: a checker of the harness's own.
    std::shared_ptr<SpellChecker> spelling;
    ScreenplayEditorSession session;
    std::unique_ptr<NativeScreenplayEditor> editor;
    QList<std::function<void()>> scheduled;
};

QList<ScreenplayElement> elements(std::initializer_list<std::pair<const char*, const char*>> typeAndText);
// "type: text" per element, one per line: a readable picture of a list for comparisons.
QString describe(const QList<ScreenplayElement>& elements);

} // namespace EditorTest
