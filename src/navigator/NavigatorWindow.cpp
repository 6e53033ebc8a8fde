#include "navigator/NavigatorWindow.h"

#include "document/ScreenplayDocument.h"
#include "navigator/NavigatorWindowView.h"
#include "platform/WindowPlacement.h"

#include <QKeyEvent>

NavigatorWindow::NavigatorWindow(ScreenplayDocument& document, NavigatorWindowModel::Services services, QWidget* parent)
    : QMainWindow(parent)
{
    m_model = new NavigatorWindowModel(document, std::move(services), this);
    m_view = new NavigatorWindowView(*m_model, this);
    setCentralWidget(m_view);
    // The title is set once: it does not follow later renames.
    setWindowTitle(title(document.displayName(), document.model().meta.title));
    // As large as the screen it opens on leaves room for.
    setMinimumSize(WindowPlacement::withinScreen(QSize(760, 460)));
    resize(WindowPlacement::withinScreen(QSize(1040, 650)));
    setAttribute(Qt::WA_DeleteOnClose, false);
}

NavigatorWindow::~NavigatorWindow() = default;

QString NavigatorWindow::title(const QString& displayName, const QString& scriptTitle)
{
    return QStringLiteral("Navigator — ") + (displayName.isEmpty() ? scriptTitle : displayName);
}

void NavigatorWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape, wherever the keyboard is in the window, puts the navigator away as its close button does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
