#pragma once

#include "app/QuirewellMenuItem.h"

#include <QList>
#include <QPointer>

class ScreenplayDocument;

// "ScriptNote" of the Insert menu: sends "insertScreenplayScriptNote" to the editor with the keyboard.
// Disabled while the focused script may not be edited, or while the editor with the keyboard takes no
// notes (it is read-only).
class ScriptNoteMenuItem {
public:
    explicit ScriptNoteMenuItem(ScreenplayDocument* focused);

    QList<QuirewellMenuItem> content() const;

private:
    QPointer<ScreenplayDocument> m_focused;
};
