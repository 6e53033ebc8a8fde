/*
 * Builds the save part of the File menu from the focused script, and carries out Save and Save As
 * on whichever script is in the key window when an item is chosen. Enabling is decided when
 * content() runs, so save() and saveAs() check the shared state again.
 */
#include "app/SaveMenuItems.h"

#include "app/QuirewellDocumentActions.h"
#include "document/ScreenplayDocument.h"
#include "document/ScriptSaveCommands.h"

namespace {

// Runs `command` on the key window's script when there is one.
std::function<void()> onKeyScript(std::function<void(ScreenplayDocument&)> command)
{
    // The script is looked up on each call, not captured, so no pointer to a closed document is
    // kept. An empty command does nothing.
    return [command = std::move(command)] {
        if (ScreenplayDocument* script = QuirewellDocumentActions::keyWindowDocument(); script && command)
            command(*script);
    };
}

} // namespace

SaveMenuItems::SaveMenuItems(ScreenplayDocument* focused, bool signedIn, Commands commands)
    : m_focused(focused)
    , m_signedIn(signedIn)
    , m_commands(std::move(commands))
{}

QList<QuirewellMenuItem> SaveMenuItems::content() const
{
    // False without a focused script, so Save and Save As stay enabled then and their actions find
    // nothing to act on.
    const bool shared = m_focused && m_focused->sharedWindow();
    QList<QuirewellMenuItem> items;
    items.append({QStringLiteral("save"), QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S), !shared,
                  onKeyScript(&SaveMenuItems::save)});
    items.append({QStringLiteral("saveAs"), QStringLiteral("Save As…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                  !(shared && !m_focused->canSaveCopy()), onKeyScript(&SaveMenuItems::saveAs)});
    if (!shared)
        items.append(MoveScriptMenuItem(m_focused, m_signedIn, m_commands.move).content());
    items.append({QStringLiteral("earlierVersions"),
                  QStringLiteral("Browse Earlier Versions…"),
                  {},
                  !shared && bool(m_commands.showEarlierVersions),
                  onKeyScript(m_commands.showEarlierVersions)});
    return items;
}

void SaveMenuItems::save(ScreenplayDocument& document)
{
    if (document.sharedWindow())
        return;
    // A cloud script has no file to write here, so its storage is told to keep the changes now.
    if (document.storage() == NativeScriptStorage::Cloud) {
        document.scriptStorage().keepNow();
        return;
    }
    document.saveCommands().save(ScreenplayDocument::SaveOperation::Save);
}

void SaveMenuItems::saveAs(ScreenplayDocument& document)
{
    if (document.sharedWindow()) {
        if (document.canSaveCopy())
            document.saveCommands().save(ScreenplayDocument::SaveOperation::SaveTo);
        return;
    }
    // SaveTo for the cloud, since SaveAs would move the script to the file.
    document.saveCommands().save(document.storage() == NativeScriptStorage::Cloud
                                     ? ScreenplayDocument::SaveOperation::SaveTo
                                     : ScreenplayDocument::SaveOperation::SaveAs);
}
