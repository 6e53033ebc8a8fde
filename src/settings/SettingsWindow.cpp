#include "settings/SettingsWindow.h"

SettingsWindow::SettingsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QString::fromLatin1(identifier));
    setWindowTitle(QStringLiteral("Settings"));
    resize(560, 420);
}
