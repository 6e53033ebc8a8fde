/*
 * Builds the three export items afresh on each call, so their enabled state reflects the
 * permissions and commands of that moment. The focused script is held weakly; once it is
 * destroyed, the permission tests pass as if none had been given.
 */
#include "app/ExportMenuItems.h"

#include "app/QuirewellDocumentActions.h"
#include "document/ScreenplayDocument.h"

ExportMenuItems::ExportMenuItems(ScreenplayDocument* focused, Commands commands)
    : m_focused(focused)
    , m_commands(std::move(commands))
{}

QList<QuirewellMenuItem> ExportMenuItems::content() const
{
    // Wraps an export so that its script is looked up when the item is chosen, not when the menu
    // is built. With no script in the key window, or an empty command, choosing it does nothing.
    const auto onKeyScript = [](std::function<void(ScreenplayDocument&)> command) -> std::function<void()> {
        return [command = std::move(command)] {
            if (ScreenplayDocument* script = QuirewellDocumentActions::keyWindowDocument(); script && command)
                command(*script);
        };
    };
    const bool pdfAllowed = !m_focused || m_focused->accessPolicy().canExportPDF;
    const bool editableAllowed = !m_focused || m_focused->accessPolicy().canExportEditable;
    return {
        {QStringLiteral("exportPDF"), QStringLiteral("Export as PDF…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
         pdfAllowed && bool(m_commands.exportPDF), onKeyScript(m_commands.exportPDF)},
        {QStringLiteral("exportFDX"),
         QStringLiteral("Export as Final Draft…"),
         {},
         editableAllowed && bool(m_commands.exportFDX),
         onKeyScript(m_commands.exportFDX)},
        {QStringLiteral("exportFountain"),
         QStringLiteral("Export as Fountain…"),
         {},
         editableAllowed && bool(m_commands.exportFountain),
         onKeyScript(m_commands.exportFountain)},
    };
}
