#include "library/LibraryWindow.h"

#include <QWidget>

LibraryWindow::LibraryWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QString::fromLatin1(identifier));
    setWindowTitle(QStringLiteral("Quirewell"));
    setCentralWidget(new QWidget(this));
    centralWidget()->setMinimumSize(minimumContentSize);
    resize(defaultSize);
}
