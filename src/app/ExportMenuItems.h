#pragma once

#include "app/QuirewellMenuItem.h"

#include <QList>
#include <QPointer>

#include <functional>

class ScreenplayDocument;

// The export items of the File menu: "Export as PDF…", "Export as Final Draft…" and "Export as
// Fountain…". With a focused script, the PDF item follows the script's PDF permission and the other two
// its permission to export editable files; without one they are enabled and find nothing to export.
// Their actions run on the key window's script.
class ExportMenuItems {
public:
    // The exports; an empty one has no writer yet, which disables its item.
    struct Commands {
        std::function<void(ScreenplayDocument&)> exportPDF;
        std::function<void(ScreenplayDocument&)> exportFDX;
        std::function<void(ScreenplayDocument&)> exportFountain;
    };

    ExportMenuItems(ScreenplayDocument* focused, Commands commands);

    QList<QuirewellMenuItem> content() const;

private:
    QPointer<ScreenplayDocument> m_focused;
    Commands m_commands;
};
