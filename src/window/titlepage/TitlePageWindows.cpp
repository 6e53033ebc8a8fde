#include "window/titlepage/TitlePageWindows.h"

#include "document/ScreenplayDocument.h"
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
    window->resize(760, 900);
    window->setMinimumSize(620, 680);
    return window;
}

} // namespace TitlePageWindows
