#include "app/ScriptAssistMenuItem.h"

#include "app/QuirewellDocumentActions.h"
#include "document/ScreenplayDocument.h"
#include "window/ScreenplayWindowCommands.h"

ScriptAssistMenuItem::ScriptAssistMenuItem(ScreenplayDocument* focused)
    : m_focused(focused)
{}

QList<QuirewellMenuItem> ScriptAssistMenuItem::content() const
{
    return {{QStringLiteral("scriptAssist"),
             QStringLiteral("Script Assist…"),
             {},
             !m_focused || m_focused->accessPolicy().canEdit,
             [] {
                 QuirewellDocumentActions::postForKeyScript(
                     QLatin1StringView(ScreenplayWindowCommands::showScriptAssistSettings));
             }}};
}
