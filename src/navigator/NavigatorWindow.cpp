#include "navigator/NavigatorWindow.h"

#include "document/ScreenplayDocument.h"
#include "navigator/NavigatorWindowView.h"

#include <QVBoxLayout>

NavigatorWindow::NavigatorWindow(ScreenplayDocument& document, NavigatorWindowModel::Services services,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    m_model = new NavigatorWindowModel(document, std::move(services), this);
    m_view = new NavigatorWindowView(*m_model, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // The title is set once: it does not follow later renames.
    setWindowTitle(title(document.displayName(), document.model().meta.title));
    setMinimumSize(760, 460);
    resize(1040, 650);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

NavigatorWindow::~NavigatorWindow() = default;

QString NavigatorWindow::title(const QString& displayName, const QString& scriptTitle)
{
    return QStringLiteral("Navigator — ") + (displayName.isEmpty() ? scriptTitle : displayName);
}
