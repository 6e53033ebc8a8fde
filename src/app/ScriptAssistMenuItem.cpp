/*
 * Builds the one menu item, whose action posts a command to the key script's window.
 */
#include "app/ScriptAssistMenuItem.h"

#include "app/QuirewellDocumentActions.h"
#include "document/ScreenplayDocument.h"
#include "window/ScreenplayWindowCommands.h"

ScriptAssistMenuItem::ScriptAssistMenuItem(ScreenplayDocument* focused, ScreenplayWindowCommands* commands)
    : m_focused(focused)
    , m_commands(commands)
{}

QList<QuirewellMenuItem> ScriptAssistMenuItem::content() const
{
    // Enabled without a focused script too. The action captures the guarded pointer and not
    // `this`, so it may run after this object is gone.
    return {{QStringLiteral("scriptAssist"),
             QStringLiteral("Script Assist…"),
             {},
             !m_focused || m_focused->accessPolicy().canEdit,
             [commands = m_commands] {
                 QuirewellDocumentActions::postForKeyScript(
                     commands, QLatin1StringView(ScreenplayWindowCommands::showScriptAssistSettings));
             }}};
}
