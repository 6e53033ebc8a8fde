#include "window/titlepage/TitlePageWindows.h"

#include "document/ScreenplayDocument.h"
#include "platform/WindowPlacement.h"
#include "window/titlepage/TitlePageEditorView.h"

#include <QVBoxLayout>

namespace TitlePageWindows {

QWidget* make(ScreenplayDocument& document)
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("titlePageWindow"));
    const QString name = document.displayName();
    window->setWindowTitle(QStringLiteral("Title Page — ") + (name.isEmpty() ? document.model().meta.title : name));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TitlePageEditorView(document, window));
    // As large as the screen it opens on leaves room for.
    window->resize(WindowPlacement::withinScreen(QSize(760, 900)));
    window->setMinimumSize(WindowPlacement::withinScreen(QSize(620, 680)));
    return window;
}

} // namespace TitlePageWindows
