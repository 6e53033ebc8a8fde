#pragma once

#include "app/QuirewellMenuItem.h"

#include <QList>
#include <QPointer>

class ScreenplayDocument;
class ScreenplayWindowCommands;

// "Script Assist…" of the Document menu: asks the key script's window for its Script Assist settings.
// Disabled while the focused script may not be edited. It asks through `commands` (none: nowhere).
class ScriptAssistMenuItem {
public:
    ScriptAssistMenuItem(ScreenplayDocument* focused, ScreenplayWindowCommands* commands);

    QList<QuirewellMenuItem> content() const;

private:
    QPointer<ScreenplayDocument> m_focused;
    QPointer<ScreenplayWindowCommands> m_commands;
};
