/*
 * Joins the text view to a shared script's drivers and binding, and carries ids chosen by the
 * engine into lines already shown. Attaching compares what is held with what the document offers
 * now, so it can run again and again: a driver is rebuilt only when the object it was made for has
 * changed, while callbacks and undo are set anew on each full pass. The callbacks outlive the
 * pass, so they hold guarded pointers and do nothing once their target is gone. Renames reach the
 * text on first binding or when a composition ends, and change paragraph formats and the applied
 * list together.
 */
#include "editor/NativeScreenplayEditorCoordinator.h"

#include "editor/NativeSharedEditorLink.h"
#include "editor/ScreenplayEditorDocument.h"
#include "editor/ScreenplayTextPatch.h"
#include "layout/ScreenplayParagraph.h"

#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

void NativeScreenplayEditorCoordinator::attachShared()
{
    if (!m_textView)
        return;
    ScreenplayTextView& view = *m_textView;
    m_document.setSharedTextView(&view);

    NativeSharedEditorWindow* window = m_document.sharedEditorWindow();
    if (!window) {
        if (m_presence)
            m_presence->stop();
        m_presence.reset();
        m_presenceSession = nullptr;
    } else if (!m_presence || m_presenceSession != window->session()) {
        // The old driver stops before the new one starts, so two never send for one writer.
        if (m_presence)
            m_presence->stop();
        m_presence.reset();
        m_presenceSession = window->session();
        m_presence = window->makePresence(view);
    }

    // Colouring is turned off and its watch dropped while the driver still exists; the key is
    // cleared with it, so a later pass builds a new one.
    const auto dropColors = [this] {
        if (m_authorColors) {
            m_authorColors->turn(false);
            m_authorColors->dropWatch();
        }
        m_authorColors.reset();
        m_authorColorsModel = nullptr;
    };
    if (!window)
        dropColors();
    else if (!m_authorColors || m_authorColorsModel != window->attribution()) {
        dropColors();
        m_authorColorsModel = window->attribution();
        m_authorColors = window->makeAuthorColors(view);
    }

    NativeSharedEditorLink* binding = m_document.sharedEditorLink();
    if (!binding) {
        view.setSharedUndo(nullptr);
        view.setSharedPasteLimit(std::nullopt);
        view.setOnPasteRefused({});
        return;
    }

    if (!m_marksLayer) {
        m_marksLayer = window ? window->makeMarksLayer(view) : new ScreenplayCollisionMarksLayer(&view);
        m_marksLayer->textView = &view;
        // Only a child of the view shares its coordinates, so a layer placed under another parent
        // keeps its own geometry.
        if (m_marksLayer->parentWidget() == &view)
            m_marksLayer->setGeometry(view.rect());
        m_marksLayer->show();
    }
    ScreenplayCollisionMarksLayer& layer = *m_marksLayer;
    const bool canEdit = m_document.canEdit();
    if (layer.canEdit != canEdit) {
        layer.canEdit = canEdit;
        layer.rebuild();
    }
    layer.elements = m_document.elements();
    if (layer.parentWidget() == &view)
        layer.setGeometry(view.rect());
    layer.update();

    // The link is a plain pointer that cannot tell when its object dies, so the callbacks test
    // this guarded one before using it.
    QPointer<QObject> held = binding->linkObject();
    NativeSharedEditorLink* link = binding;
    layer.resolve = [held, link](qint64 elementId, const QString& text) {
        if (held)
            link->resolveCollision(elementId, text);
    };
    layer.dismiss = [held, link](qint64 elementId) {
        if (held)
            link->acknowledgeRestored(elementId);
    };
    QPointer<NativeScreenplayEditorCoordinator> self = this;
    binding->setOnLanded([self] {
        if (self && self->m_authorColors)
            self->m_authorColors->changed();
    });
    QPointer<ScreenplayCollisionMarksLayer> weakLayer = m_marksLayer;
    QPointer<ScreenplayEditorDocument> document = &m_document;
    binding->setOnMarks([weakLayer, document](const QList<NativeSharedLineMark>& marks) {
        if (!weakLayer)
            return;
        weakLayer->elements = document ? document->elements() : ScreenplayElementList();
        weakLayer->update();
        weakLayer->marks = marks;
        weakLayer->rebuild();
    });
    // Marks that the binding already held before the callback was set are picked up here; equal
    // lists skip the rebuild.
    if (layer.marks != binding->marks()) {
        layer.marks = binding->marks();
        layer.rebuild();
    }

    // Undo of a shared script goes through its shared history; the text's own undo stays off.
    view.setUndoRedoEnabled(false);
    view.setSharedUndo(binding->history());
    view.setSharedPasteLimit(binding->pasteLimit());
    view.setOnPasteRefused([held, link] {
        if (held)
            link->pasteRefused();
    });
    // Runs once per view. The view is set first, since renaming works on it, and ids are brought
    // up to date before rendering is pumped.
    if (binding->textView() != &view) {
        binding->setTextView(&view);
        binding->applyRenames();
        binding->pumpRender();
    }
}

void NativeScreenplayEditorCoordinator::renameShared(const QMap<qint64, qint64>& renames)
{
    if (!m_textView || !m_appliedElements || renames.isEmpty())
        return;
    ScreenplayTextView& view = *m_textView;
    QTextDocument& text = *view.document();
    if (view.textLength() != ScreenplayTextPatch::textLength(*m_appliedElements))
        return; // the text holds changes not yet taken in: their ids are read back with them

    // The format changes below are the coordinator's own writing, so the flag is up until the
    // text, the applied list and the view's elements agree again.
    m_applyingModel = true;
    ScreenplayElementList renamed = *m_appliedElements;
    // Blocks and elements advance in step, one paragraph per element, including those not renamed.
    // Each element is looked up once by its old id, so a swap works: ids 3, 4 with 3→4 and 4→3
    // become 4, 3.
    QTextBlock block = text.begin();
    for (ScreenplayElement& element : renamed) {
        const auto found = renames.constFind(element.id());
        if (found != renames.cend()) {
            element.setId(*found);
            if (block.isValid()) {
                // Starting from the block's present format changes the id alone and keeps its
                // other properties.
                QTextBlockFormat format = block.blockFormat();
                ScreenplayParagraph::setElementId(format, *found);
                QTextCursor cursor(block);
                cursor.setBlockFormat(format);
            }
        }
        if (block.isValid())
            block = block.next();
    }
    // A new id may exceed all earlier ones, so the next free id is worked out again: ids 5, 42, 9
    // give 43.
    qint64 largest = 0;
    for (const ScreenplayElement& element : std::as_const(renamed))
        largest = std::max(largest, element.id());
    m_appliedElements = renamed;
    view.setDocumentElements(renamed);
    view.setNextElementID(largest + 1);
    m_applyingModel = false;
    // The others were told where this writer is under the ids just replaced.
    if (m_presence)
        m_presence->send();
}

void NativeScreenplayEditorCoordinator::screenplayTextViewDidChangeMarkedText(ScreenplayTextView& view)
{
    // While a composition is still open nothing is renamed; once it ends, renames go in before the
    // binding is told.
    if (view.hasMarkedText())
        return;
    if (NativeSharedEditorLink* binding = m_document.sharedEditorLink()) {
        binding->applyRenames();
        binding->compositionEnded();
    }
}
