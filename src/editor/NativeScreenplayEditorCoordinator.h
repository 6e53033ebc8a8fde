#pragma once

#include "editor/NativeScreenplayBehavior.h"
#include "editor/NativeSharedEditorSurface.h"
#include "editor/ScreenplaySharedDrivers.h"
#include "editor/ScreenplayTextView.h"
#include "editor/ScreenplayTidier.h"
#include "layout/ScreenplayMeasure.h"
#include "document/EditedRange.h"
#include "document/ScriptChange.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ScreenplayCanvasView;
class ScreenplayEditorDocument;
class ScreenplayEditorScrollView;
class ScreenplayEditorSession;

// The one road between the text the writer edits and the document. Text to model: after every change
// of the text it reads the paragraphs back into elements (reusing the last read for paragraphs no edit
// touched), tidies them, and hands the list to the document with the stretch of text the writer changed.
// Model to text: when the document's list changes by other means (opening, undo, commands) it patches
// only the changed paragraphs and keeps the caret by element id. Two flags keep the roads apart:
// applyingModel while it writes the text itself, writerEditing while a change of the writer's runs.
//
// It also counts pages in the background after each change (a generation number drops stale counts)
// and warms a tidier up off the main thread when the editor opens.
//
// Another writer's lines come as the document's change (elementsChanged): the stretch it replaced is
// patched at once, the caret kept by element id. In a shared script it is also the binding's surface
// (NativeSharedEditorSurface: the ids the engine chose) and keeps the shared drivers: presence, author
// colours and the collision-marks layer (attachShared).
class NativeScreenplayEditorCoordinator : public QObject,
                                          public ScreenplayTextViewDelegate,
                                          public NativeSharedEditorSurface {
    Q_OBJECT

public:
    using IndexRange = std::pair<qsizetype, qsizetype>;
    // Runs `work` off the main thread, then `done` on it; `done` is dropped when the coordinator is gone.
    using BackgroundRunner = std::function<void(std::function<void()> work, std::function<void()> done)>;

    NativeScreenplayEditorCoordinator(ScreenplayEditorDocument& document, ScreenplayEditorSession& session,
                                      QObject* parent = nullptr);
    ~NativeScreenplayEditorCoordinator() override;

    void attach(ScreenplayTextView* textView, ScreenplayCanvasView* canvas, ScreenplayEditorScrollView* scrollView);
    void setBackgroundRunner(BackgroundRunner runner) { m_runBackground = std::move(runner); }

    // Shows `elements` in the text: true when the text was rewritten. Without `preservingSelection` (the
    // first fill) the whole text is written.
    bool apply(const ScreenplayElementList& elements, bool preservingSelection);
    // Shows a change of the document's list made elsewhere (another writer's lines): only the stretch it
    // replaced is looked at when the text shows the list it was made from, the whole list otherwise.
    // Any other origin is the writer's own or is shown when the editor next follows the document.
    void followChange(const ElementSplice& stretch, ScriptChange::Origin origin);
    // Gives lines the ids a shared engine chose; nothing while the text holds changes not yet taken in.
    void renameShared(const QMap<qint64, qint64>& renames) override;
    // Connects or disconnects the shared drivers and the binding; the host calls it after the first fill
    // and on every update.
    void attachShared();
    ScreenplaySharedPresence* presence() const { return m_presence.get(); }
    ScreenplayAuthorColors* authorColors() const { return m_authorColors.get(); }
    ScreenplayCollisionMarksLayer* marksLayer() const { return m_marksLayer; }
    // Whether the text written for these elements (those in `written`, or all) reads back as exactly them.
    static bool readsBack(const ScreenplayElementList& elements, const std::optional<QList<IndexRange>>& written);
    // The union of the range edited so far (in the text before the edit) and an edit's range `range`
    // (after it) with its change of length `delta`.
    static EditedRange unionRange(const std::optional<EditedRange>& edited, EditedRange range, qsizetype delta);

    // The after-edit refresh: a new page count.
    void refresh();
    void warmUp();

    // State, for the host and for tests.
    const std::optional<ScreenplayElementList>& appliedElements() const { return m_appliedElements; }
    const std::optional<ScreenplayElementList>& lastRead() const { return m_lastRead; }
    bool isApplyingModel() const { return m_applyingModel; }
    int pageCountGeneration() const { return m_pageCountGeneration; }
    bool isCountingPages() const { return m_countingPages; }
    const ScreenplayTidier& tidier() const { return m_tidier; }
    ScreenplayTextView* textView() const override { return m_textView; }

    // ScreenplayTextViewDelegate
    void screenplayTextViewWillChangeText(ScreenplayTextView& view) override;
    void screenplayTextViewDidChangeText(ScreenplayTextView& view) override;
    void screenplayTextViewDidChangeElements(ScreenplayTextView& view) override;
    void screenplayTextViewDidChangeWidth(ScreenplayTextView& view) override;
    void screenplayTextViewDidChangeSelection(ScreenplayTextView& view) override;
    void screenplayTextViewDidReplaceElements(ScreenplayTextView& view, const ScreenplayElementList& elements) override;
    void screenplayTextViewUndo(ScreenplayTextView& view, bool redo) override;
    void screenplayTextViewRequestsElementPalette(ScreenplayTextView& view) override;
    void screenplayTextViewDidChangeScriptNotes(ScreenplayTextView& view) override;
    void screenplayTextViewDidChangeMarkedText(ScreenplayTextView& view) override;

    // Hands the document's notes to the text view when they differ in what the view shows (ids,
    // anchors, texts, colour, type), compared by one signature text per call.
    void applyNotes(const QList<ScreenplayScriptNote>& notes);
    static QString notesSignature(const QList<ScreenplayScriptNote>& notes);
    const QString& appliedNotesSignature() const { return m_appliedNotesSignature; }

Q_SIGNALS:
    // Return in an empty paragraph: the host may offer the element palette.
    void elementPaletteRequested();

private:
    void textContentsChange(int position, int charsRemoved, int charsAdded);
    void takeInTextChange();
    // Before each tidying: in a shared script the tidier starts from the lines shown.
    void followShown();
    // A change of the document's list made from the list the text shows: the ids of the lines that may
    // differ (those put in) and the count of elements kept on either side.
    struct ShownChange {
        QSet<qint64> mayDiffer;
        std::pair<qsizetype, qsizetype> ends;
    };
    bool show(const ScreenplayElementList& next, bool preservingSelection, const std::optional<ShownChange>& change);
    bool textReadsAsApplied() const;
    void countPages();
    void countEnded(int pages, ScreenplayMeasure measure, int generation);
    void finishRefresh(int modelPageCount);
    // The layout's page count changed after the fact (a long paragraph's last slice): the geometry
    // follows it.
    void followLayout();

    ScreenplayEditorDocument& m_document;
    ScreenplayEditorSession& m_session;
    QPointer<ScreenplayTextView> m_textView;
    QPointer<ScreenplayCanvasView> m_canvas;
    QPointer<ScreenplayEditorScrollView> m_scrollView;

    std::optional<ScreenplayElementList> m_appliedElements;
    std::optional<ScreenplayElementList> m_lastRead;
    std::optional<qsizetype> m_lastReadLength; // the text length m_lastRead stands for, when known
    bool m_applyingModel = false;
    bool m_writerEditing = false;
    std::optional<EditedRange> m_editedRange;
    std::optional<qsizetype> m_caretAfterTyping;
    // Whether the last change taken in was typing, with the caret left where it put it.
    bool m_typingRun = false;
    std::optional<qint64> m_heldElementID; // the paragraph the last intake held for the writer
    QString m_appliedNotesSignature;
    ScreenplayTidier m_tidier;

    int m_pageCountGeneration = 0;
    bool m_countingPages = false;
    ScreenplayMeasure m_pageMeasure;
    int m_pageMeasureGeneration = 0;
    std::optional<int> m_appliedModelPageCount; // of the last count applied
    BackgroundRunner m_runBackground;

    // Shared drivers, each with the object it was made for.
    std::unique_ptr<ScreenplaySharedPresence> m_presence;
    const void* m_presenceSession = nullptr;
    std::unique_ptr<ScreenplayAuthorColors> m_authorColors;
    const void* m_authorColorsModel = nullptr;
    QPointer<ScreenplayCollisionMarksLayer> m_marksLayer;
};
