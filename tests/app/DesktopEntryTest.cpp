#include "app/QuirewellAppDelegate.h"

#include "support/TestPaths.h"

#include <QFile>

#include <gtest/gtest.h>

// Desktops hand script files and the application's own links to the program through its desktop
// entry; the scheme it registers must be the one the delegate reads.
TEST(DesktopEntry, registersTheApplicationsSchemeAndTakesUrls)
{
    QFile entry(QwTest::sourceDir() + QStringLiteral("/src/app/resources/quirewell.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(entry.readAll());

    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=quirewell %U\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("x-scheme-handler/") + QLatin1StringView(QuirewellAppDelegate::urlScheme) + u';'));
    EXPECT_TRUE(text.contains(QStringLiteral("application/x-quirewell-screenplay;")));
}
