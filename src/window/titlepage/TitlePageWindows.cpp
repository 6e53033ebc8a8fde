#include "window/titlepage/TitlePageWindows.h"

#include "document/ScreenplayDocument.h"
#include "platform/WindowPlacement.h"
#include "window/titlepage/TitlePageEditorView.h"
#include "window/titlepage/TitlePageWindow.h"

#include <QVBoxLayout>

namespace TitlePageWindows {

QWidget* make(ScreenplayDocument& document, std::shared_ptr<SpellChecker> checker)
{
    auto* window = new TitlePageWindow(document);
    window->setObjectName(QStringLiteral("titlePageWindow"));
    const QString name = document.displayName();
    // "[*]" is where the title bar shows the script's edited mark.
    window->setWindowTitle(QStringLiteral("Title Page — ") + (name.isEmpty() ? document.model().meta.title : name)
                           + QStringLiteral("[*]"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TitlePageEditorView(document, std::move(checker), window));
    // As large as the screen it opens on leaves room for.
    window->resize(WindowPlacement::withinScreen(QSize(760, 900)));
    window->setMinimumSize(WindowPlacement::withinScreen(QSize(620, 680)));
    return window;
}

} // namespace TitlePageWindows
