// The main of every test program: widgets offscreen, and a private home folder so that no test
// reads or writes a real user's settings or data.
#include "platform/PluralText.h"
#include "support/PrivateHome.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Offscreen on a desktop's screen, so that windows open at the sizes they were made for; a test that
    // needs another screen names its own configuration.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM",
                "offscreen:configfile=" + QFile::encodeName(QwTest::sourceDir())
                    + "/tests/support/desktop-screen.json");

    const PrivateHome home;

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quirewell"));
    QApplication::setApplicationName(QStringLiteral("Quirewell"));
    PluralText::installEnglishPlurals();
    return RUN_ALL_TESTS();
}
