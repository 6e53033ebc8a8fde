#pragma once

#include <QFrame>
#include <QPointer>

class NativeScriptNoteEditor;

// The note popover: a transient pop-up (it closes when the writer clicks elsewhere) that shows one
// note form beside a marker. Navigation between notes under one marker swaps its form in place.
class ScriptNotePopover : public QFrame {
    Q_OBJECT

public:
    explicit ScriptNotePopover(QWidget* parent);

    NativeScriptNoteEditor* content() const;
    // Replaces the form; the old one goes once its own callback has returned.
    void setContent(NativeScriptNoteEditor* content);
    // Shows the popover beside `anchor` (global pixels), preferring its right edge.
    void showRelativeTo(const QRect& anchor);

private:
    QPointer<NativeScriptNoteEditor> m_content;
};
