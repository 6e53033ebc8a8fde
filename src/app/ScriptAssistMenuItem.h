#pragma once

#include "app/QuirewellMenuItem.h"

#include <QList>
#include <QPointer>

class ScreenplayDocument;

// "Script Assist…" of the Document menu: asks the key script's window for its Script Assist settings.
// Disabled while the focused script may not be edited.
class ScriptAssistMenuItem {
public:
    explicit ScriptAssistMenuItem(ScreenplayDocument* focused);

    QList<QuirewellMenuItem> content() const;

private:
    QPointer<ScreenplayDocument> m_focused;
};
