// The main of every test program: widgets offscreen, and a private home folder so that no test
// reads or writes a real user's settings or data.
#include "platform/PluralText.h"
#include "support/PrivateHome.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));

    const PrivateHome home;

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quirewell"));
    QApplication::setApplicationName(QStringLiteral("Quirewell"));
    PluralText::installEnglishPlurals();
    return RUN_ALL_TESTS();
}
