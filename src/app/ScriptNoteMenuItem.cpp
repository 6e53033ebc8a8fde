#include "app/ScriptNoteMenuItem.h"

#include "app/QuirewellDocumentActions.h"
#include "document/ScreenplayDocument.h"

ScriptNoteMenuItem::ScriptNoteMenuItem(ScreenplayDocument* focused)
    : m_focused(focused)
{
}

QList<QuirewellMenuItem> ScriptNoteMenuItem::content() const
{
    return {{QStringLiteral("scriptNote"), QStringLiteral("ScriptNote"), {},
             !m_focused || m_focused->accessPolicy().canEdit,
             [] { QuirewellDocumentActions::sendAction("insertScreenplayScriptNote"); }}};
}
