#pragma once

#include "app/QuirewellMenuItem.h"

#include <QList>
#include <QPointer>

#include <functional>

class ScreenplayDocument;

// The item that moves the focused script between this computer and the cloud: "Move to This
// Computer…" for a cloud script, else "Move to Quirewell Cloud…", which shows only while the writer is
// signed in and is disabled without a focused script. It acts on the script it was built for.
class MoveScriptMenuItem {
public:
    // The cloud coordinator's moves; empty while there is no cloud coordinator, which disables the item.
    struct Commands {
        std::function<void(ScreenplayDocument&)> turnOnAutoSave;
        std::function<void(ScreenplayDocument&)> turnOffAutoSave;
    };

    static constexpr auto key = "moveScript";

    MoveScriptMenuItem(ScreenplayDocument* focused, bool signedIn, Commands commands);

    // The item, or nothing when it is not shown.
    QList<QuirewellMenuItem> content() const;

private:
    QPointer<ScreenplayDocument> m_focused;
    bool m_signedIn = false;
    Commands m_commands;
};
