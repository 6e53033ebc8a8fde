// Model to text: the document's list shown in the text as the smallest patch that keeps the caret, and
// the background page count that follows every change.
#include "editor/NativeElementEdits.h"
#include "editor/NativeScreenplayEditorCoordinator.h"
#include "editor/ScreenplayCanvasView.h"
#include "editor/ScreenplayEditorDocument.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayEditorText.h"
#include "editor/ScreenplayElementStretch.h"
#include "editor/ScreenplayTextPatch.h"
#include "editor/ScreenplayTextReader.h"
#include "layout/ScreenplayLayoutManager.h"
#include "model/ScreenplayElementLines.h"

#include <QTextDocument>

#include <memory>

namespace {

std::pair<qsizetype, qsizetype> commonEnds(const ScreenplayElementList& old, const ScreenplayElementList& next)
{
    const qsizetype shorter = std::min(old.size(), next.size());
    qsizetype prefix = 0;
    while (prefix < shorter && NativeElementEdits::sameLine(old[prefix], next[prefix]))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix
           && NativeElementEdits::sameLine(old[old.size() - 1 - suffix], next[next.size() - 1 - suffix]))
        ++suffix;
    return {prefix, suffix};
}

} // namespace

bool NativeScreenplayEditorCoordinator::readsBack(const ScreenplayElementList& elements,
                                                  const std::optional<QList<IndexRange>>& written)
{
    // A false page break reads back as none, and only a line feed comes back from a line break.
    const auto readable = [](const ScreenplayElement& element) {
        if (element.pageBreakBefore() == false)
            return false;
        for (QChar c : element.text()) {
            if (c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                return false;
        }
        return true;
    };
    if (!written)
        return std::all_of(elements.cbegin(), elements.cend(), readable);
    for (const IndexRange& range : *written) {
        for (qsizetype k = range.first; k < range.second && k < elements.size(); ++k) {
            if (!readable(elements[k]))
                return false;
        }
    }
    return true;
}

bool NativeScreenplayEditorCoordinator::textReadsAsApplied() const
{
    if (!m_lastRead || !m_appliedElements || !m_textView)
        return false;
    const ScreenplayElementList& old = *m_appliedElements;
    if (!sameLines(*m_lastRead, old))
        return false;
    const ScreenplayLayoutManager::Untouched untouched = m_textView->layoutManager()->untouched();
    if (untouched == ScreenplayLayoutManager::Untouched::reset())
        return true;
    const ScreenplayTextRead read =
        ScreenplayTextReader::read(*m_textView->document(), m_document.elements(), m_lastRead, untouched);
    if (!read.reusable || read.elements.size() != old.size())
        return false;
    for (const auto& [from, to] : read.readRanges) {
        for (qsizetype k = from; k < to; ++k) {
            if (!NativeElementEdits::sameLine(read.elements[k], old[k]))
                return false;
        }
    }
    return true;
}

bool NativeScreenplayEditorCoordinator::apply(const ScreenplayElementList& next, bool preservingSelection)
{
    return show(next, preservingSelection, std::nullopt);
}

void NativeScreenplayEditorCoordinator::followChange(const ElementSplice& stretch, ScriptChange::Origin origin)
{
    if (origin != ScriptChange::Origin::OtherWriter || !m_textView || m_applyingModel)
        return;
    const ScreenplayElementList& next = m_document.elements();
    // The tidier measures the writer's next change from the lines shown: it takes this change's stretch
    // now rather than the whole list then.
    if (m_document.hasSharedEditor())
        m_tidier.follow(stretch, next);
    if (!m_appliedElements || !isListBefore(*m_appliedElements, stretch, next)) {
        // The text shows something else than the list the change was made from: every line is compared.
        show(next, true, std::nullopt);
        return;
    }
    ShownChange change;
    change.ends = {stretch.prefix, stretch.suffix};
    change.mayDiffer.reserve(stretch.after.size());
    for (const ScreenplayElement& element : stretch.after)
        change.mayDiffer.insert(element.id());
    show(next, true, change);
}

bool NativeScreenplayEditorCoordinator::show(const ScreenplayElementList& next, bool preservingSelection,
                                             const std::optional<ShownChange>& change)
{
    if (!m_textView)
        return false;
    ScreenplayTextView& view = *m_textView;
    const std::optional<ScreenplayElementList> old = m_appliedElements;
    const bool shared = m_document.hasSharedEditor();
    const std::optional<QSet<qint64>> mayDiffer = change ? std::optional(change->mayDiffer) : std::nullopt;

    // Unchanged input is told without touching the text.
    std::optional<std::pair<qsizetype, qsizetype>> ends;
    if (change) {
        ends = change->ends;
    } else if (old) {
        if (preservingSelection && shared) {
            if (sameLines(*old, next))
                return false;
        } else {
            if (next.sharesStorageWith(*old) && next.size() == old->size())
                return false;
            ends = commonEnds(*old, next);
            if (ends->first == old->size() && ends->first == next.size())
                return false;
        }
    }
    std::optional<QList<ScreenplayTextPatch>> runs;
    if (preservingSelection && shared && old) {
        runs = ScreenplayTextPatch::runs(*old, next, mayDiffer);
        if (runs && runs->isEmpty()) {
            m_appliedElements = next;
            view.setDocumentElements(next);
            if (m_authorColors)
                m_authorColors->changed();
            return false;
        }
    }

    bool readBack = textReadsAsApplied();
    m_lastRead.reset();
    m_lastReadLength.reset();
    const ScreenplaySelectionSnapshot snapshot = view.selectionSnapshot();
    QTextDocument& text = *view.document();
    const qsizetype length = view.textLength();
    const bool patchable = old && length >= 1 && length == ScreenplayTextPatch::textLength(*old);
    std::optional<QList<IndexRange>> written;
    std::optional<ScreenplayTextRange> carried;
    // A selection made backwards keeps its caret at its start.
    const bool caretAtStart = view.textCursor().position() < view.textCursor().anchor();
    bool full = !preservingSelection || !patchable;

    m_applyingModel = true;
    if (!full && runs) {
        const ScreenplayTextRange selection = view.selectedRange();
        const std::optional<qsizetype> start = ScreenplayTextPatch::carry(selection.location, *old, next);
        const std::optional<qsizetype> end = ScreenplayTextPatch::carry(selection.end(), *old, next);
        if (start && end)
            carried = ScreenplayTextRange{*start, std::max(*end, *start) - *start};
        written = QList<IndexRange>();
        for (qsizetype i = runs->size() - 1; i >= 0; --i)
            (*runs)[i].apply(text);
        for (const ScreenplayTextPatch& patch : std::as_const(*runs))
            written->append(patch.written);
    } else if (!full) {
        if (!ends) {
            if (old->isEmpty() || next.isEmpty())
                full = true;
            else
                ends = commonEnds(*old, next);
        }
        const std::optional<ScreenplayTextPatch> patch =
            full ? std::nullopt : ScreenplayTextPatch::between(*old, next, *ends);
        if (patch) {
            patch->apply(text);
            written = QList<IndexRange>{patch->written};
        } else {
            full = true;
        }
    }
    if (full) {
        ScreenplayEditorText::fill(text, next);
        written.reset();
        readBack = true;
    }

    view.clearPageBreakOffsetCache();
    view.setDocumentElements(next);
    qint64 largest = 0;
    for (const ScreenplayElement& element : next)
        largest = std::max(largest, element.id());
    view.setNextElementID(largest + 1);
    m_appliedElements = next;
    view.layoutManager()->setUntouched(ScreenplayLayoutManager::Untouched::reset());
    if (readBack && readsBack(next, written))
        m_lastRead = next;
    if (carried && carried->end() <= view.textLength())
        view.setSelectedRange(*carried, caretAtStart);
    else if (preservingSelection)
        view.restoreSelection(snapshot);
    else
        view.setSelectedRange({0, 0}); // the text was filled at the caret, which the fill pushed to its end
    m_applyingModel = false;
    if (m_textView)
        refresh();
    if (m_presence) {
        // The caret moved with the patch while the view still held the old lines: others hear where it
        // stands among the new ones.
        m_presence->send();
        m_presence->show();
    }
    // Lines another writer changed have no colouring for their new text yet.
    if (m_authorColors)
        m_authorColors->changed();
    return true;
}

// --- Page count ---

void NativeScreenplayEditorCoordinator::refresh()
{
    if (!m_textView)
        return;
    m_textView->refreshScriptAssist();
    ++m_pageCountGeneration;
    countPages();
    // Until the first count comes back the pages are those the text's own layout fills, so that the
    // writer can go at once to any of them (Ctrl+End, Page Down) and the status bar counts them.
    if (!m_appliedModelPageCount) {
        m_textView->updatePageGeometry(1, true);
        if (m_canvas)
            m_canvas->updateLayout();
        m_session.updatePageLocation(m_textView->currentPage(), m_textView->pageCount());
    }
}

void NativeScreenplayEditorCoordinator::countPages()
{
    if (m_countingPages)
        return;
    m_countingPages = true;
    const int generation = m_pageCountGeneration;
    struct Count {
        int pages = 1;
        ScreenplayMeasure measure;
    };
    auto count = std::make_shared<Count>();
    count->measure = m_pageMeasure;
    const ScreenplayElementList elements = m_document.elements();
    // Measured on a copy off the main thread; a count that comes back after a newer change starts again.
    std::function<void()> work = [count, elements] { count->pages = int(count->measure.stats(elements).pages); };
    QPointer<NativeScreenplayEditorCoordinator> self(this);
    std::function<void()> done = [self, count, generation] {
        if (self)
            self->countEnded(count->pages, std::move(count->measure), generation);
    };
    m_runBackground(std::move(work), std::move(done));
}

void NativeScreenplayEditorCoordinator::countEnded(int pages, ScreenplayMeasure measure, int generation)
{
    m_countingPages = false;
    m_pageMeasure = std::move(measure);
    m_pageMeasureGeneration = generation;
    m_document.seedMeasure(m_pageMeasure);
    if (generation == m_pageCountGeneration)
        finishRefresh(pages);
    else
        countPages();
}

void NativeScreenplayEditorCoordinator::finishRefresh(int modelPageCount)
{
    m_appliedModelPageCount = modelPageCount;
    if (!m_textView)
        return;
    // The layout keeps up with every edit, so the geometry is final at once; a long paragraph whose lines
    // are still broken in slices stands at its estimate until its layout finishes (followLayout).
    m_textView->updatePageGeometry(modelPageCount, true);
    if (m_canvas)
        m_canvas->updateLayout();
    m_session.selectionDidChange();
    m_session.updatePageLocation(m_textView->currentPage(), m_textView->pageCount());
}

void NativeScreenplayEditorCoordinator::followLayout()
{
    // Before the first count the geometry is not the editor's yet; a count on its way applies it anyway.
    if (!m_textView || !m_appliedModelPageCount)
        return;
    const int pages = m_textView->pageCount();
    const QSizeF size = m_textView->logicalSize();
    m_textView->updatePageGeometry(*m_appliedModelPageCount, true);
    if (m_textView->pageCount() == pages && m_textView->logicalSize() == size)
        return; // an edit's layout the refresh that follows it applies
    if (m_canvas)
        m_canvas->updateLayout();
    m_session.updatePageLocation(m_textView->currentPage(), m_textView->pageCount());
}

void NativeScreenplayEditorCoordinator::warmUp()
{
    struct Warm {
        ScreenplayTidier tidier;
    };
    auto warm = std::make_shared<Warm>();
    const ScreenplayElementList elements = m_document.elements();
    // A shared script's lines stand as shown until the writer changes them.
    const bool shared = m_document.hasSharedEditor();
    std::function<void()> work = [warm, elements, shared] {
        warm->tidier.setOnlyChanges(shared);
        if (shared)
            warm->tidier.adopt(elements);
        else
            warm->tidier.tidy(elements);
    };
    QPointer<NativeScreenplayEditorCoordinator> self(this);
    std::function<void()> done = [self, warm] {
        // A tidier the writer has used already keeps its state; the warmed one is dropped.
        if (self && self->m_tidier.untidied().isEmpty())
            self->m_tidier = std::move(warm->tidier);
    };
    m_runBackground(std::move(work), std::move(done));
}
