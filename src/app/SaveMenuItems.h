#pragma once

#include "app/MoveScriptMenuItem.h"
#include "app/QuirewellMenuItem.h"

#include <QList>
#include <QPointer>

#include <functional>

class ScreenplayDocument;

// The save items of the File menu for the focused script: "Save", "Save As…", the move item (not for
// a shared script) and "Browse Earlier Versions…". Save and Browse Earlier Versions are disabled for a
// shared script, Save As for a shared script that may not be saved as a copy. Their actions find the
// key window's script when chosen.
class SaveMenuItems {
public:
    struct Commands {
        // Opens the script's Earlier Versions window; empty while there is none, which disables the item.
        std::function<void(ScreenplayDocument&)> showEarlierVersions;
        MoveScriptMenuItem::Commands move;
    };

    SaveMenuItems(ScreenplayDocument* focused, bool signedIn, Commands commands);

    QList<QuirewellMenuItem> content() const;

    // Save on a script: nothing for a shared script; a script on this computer writes its file (asking
    // where for an untitled one); a cloud script seals its pending changes at once.
    static void save(ScreenplayDocument& document);
    // Save As on a script: a shared script saves a copy while it may; a script on this computer moves to
    // the new file; a cloud script writes a copy and stays in the cloud.
    static void saveAs(ScreenplayDocument& document);

private:
    QPointer<ScreenplayDocument> m_focused;
    bool m_signedIn = false;
    Commands m_commands;
};
