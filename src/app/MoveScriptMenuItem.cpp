/*
 * Builds the menu item for moving a script from a snapshot of the focus and the sign-in state.
 */
#include "app/MoveScriptMenuItem.h"

#include "document/ScreenplayDocument.h"

MoveScriptMenuItem::MoveScriptMenuItem(ScreenplayDocument* focused, bool signedIn, Commands commands)
    : m_focused(focused)
    , m_signedIn(signedIn)
    , m_commands(std::move(commands))
{}

QList<QuirewellMenuItem> MoveScriptMenuItem::content() const
{
    // With no focused script this is false, so the item falls to the cloud wording and still needs
    // a signed-in writer; a cloud script can be moved back without that.
    const bool toThisComputer = m_focused && m_focused->storage() == NativeScriptStorage::Cloud;
    if (!toThisComputer && !m_signedIn)
        return {};
    // The direction and the script are those of the moment the item was built.
    const std::function<void(ScreenplayDocument&)> move =
        toThisComputer ? m_commands.turnOffAutoSave : m_commands.turnOnAutoSave;
    QuirewellMenuItem item;
    item.key = QLatin1StringView(key);
    item.title = toThisComputer ? QStringLiteral("Move to This Computer…") : QStringLiteral("Move to Quirewell Cloud…");
    item.enabled = m_focused && move;
    // The captured pointer turns null when the script is destroyed, so a late click does nothing.
    item.action = [script = m_focused, move] {
        if (script && move)
            move(*script);
    };
    return {item};
}
