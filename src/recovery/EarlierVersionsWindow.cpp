#include "recovery/EarlierVersionsWindow.h"

#include "recovery/EarlierVersionsModel.h"
#include "recovery/EarlierVersionsView.h"
#include "recovery/RecoveryDocument.h"

#include <QVBoxLayout>

EarlierVersionsWindow::EarlierVersionsWindow(const std::shared_ptr<RecoveryDocument>& document,
                                             std::shared_ptr<ScreenplayVersionStore> store,
                                             std::shared_ptr<RecoveryDocumentOpening> opening,
                                             ScreenplayPageDrawingMaker makeDrawing, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    m_model = new EarlierVersionsModel(document, std::move(store), std::move(opening), this);
    m_view = new EarlierVersionsView(m_model, std::move(makeDrawing), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setWindowTitle(document ? title(document->displayName(), document->model().meta.title) : title({}, {}));
    setMinimumSize(760, 480);
    resize(980, 680);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

EarlierVersionsWindow::~EarlierVersionsWindow() = default;

QString EarlierVersionsWindow::title(const QString& displayName, const QString& scriptTitle)
{
    return QStringLiteral("Earlier Versions — ") + (displayName.isEmpty() ? scriptTitle : displayName);
}

void EarlierVersionsWindow::showAgain()
{
    m_model->reload();
    show();
    raise();
    activateWindow();
}
