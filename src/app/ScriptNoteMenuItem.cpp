#include "app/ScriptNoteMenuItem.h"

#include "app/QuirewellDocumentActions.h"
#include "document/ScreenplayDocument.h"
#include "editor/ScreenplayTextView.h"

namespace {

// The editor with the keyboard takes notes only while it may add them and is editable.
bool editorAllowsNotes()
{
    auto* view =
        qobject_cast<ScreenplayTextView*>(QuirewellDocumentActions::responderFor("insertScreenplayScriptNote"));
    return !view || (view->allowsScriptNotes() && view->isEditable());
}

} // namespace

ScriptNoteMenuItem::ScriptNoteMenuItem(ScreenplayDocument* focused)
    : m_focused(focused)
{}

QList<QuirewellMenuItem> ScriptNoteMenuItem::content() const
{
    return {{QStringLiteral("scriptNote"),
             QStringLiteral("ScriptNote"),
             {},
             (!m_focused || m_focused->accessPolicy().canEdit) && editorAllowsNotes(),
             [] { QuirewellDocumentActions::sendAction("insertScreenplayScriptNote"); }}};
}
