#include "app/QuirewellMacApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quirewell"));
    QApplication::setApplicationName(QStringLiteral("Quirewell"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quirewell"));
    QApplication::setDesktopFileName(QStringLiteral("quirewell"));

    QuirewellMacApp app;
    app.start();
    QApplication::exec();
    return 0;
}
