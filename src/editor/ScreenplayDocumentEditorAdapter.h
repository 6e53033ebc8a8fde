#pragma once

#include "editor/ScreenplayEditorDocument.h"

#include <QPointer>

class ScreenplayDocument;

// The editor's view of an open script's document object.
class ScreenplayDocumentEditorAdapter final : public ScreenplayEditorDocument {
    Q_OBJECT

public:
    explicit ScreenplayDocumentEditorAdapter(ScreenplayDocument& document, QObject* parent = nullptr);

    const ScreenplayElementList& elements() const override;
    std::optional<ScriptAssistSettings> scriptAssist() const override;
    bool canEdit() const override;
    void replaceElements(const ScreenplayElementList& elements, std::optional<EditedRange> editedRange) override;
    void replaceTypedElements(const ScreenplayElementList& elements, std::optional<EditedRange> editedRange,
                              UndoJoin join) override;
    const QList<ScreenplayScriptNote>& scriptNotes() const override;
    void replaceScriptNotes(const QList<ScreenplayScriptNote>& notes) override;
    // The inherited version makes two calls, elements first and then notes; the override is the
    // place where both can reach the document together.
    void replaceElementsAndScriptNotes(const ScreenplayElementList& elements, std::optional<EditedRange> editedRange,
                                       const QList<ScreenplayScriptNote>& notes) override;
    bool hasSharedEditor() const override;
    NativeSharedEditorWindow* sharedEditorWindow() const override;
    NativeSharedEditorLink* sharedEditorLink() const override;
    void setSharedTextView(ScreenplayTextView* textView) override;
    void seedMeasure(const ScreenplayMeasure& measure) override;
    MainOperationWatch* operationWatch() const override;
    bool canUndo() const override;
    bool canRedo() const override;
    void undo() override;
    void redo() override;

private:
    // Not owned: the pointer turns null when the document is destroyed, which can happen before
    // the adapter goes.
    QPointer<ScreenplayDocument> m_document;
};
