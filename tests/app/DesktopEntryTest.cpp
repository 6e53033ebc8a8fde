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
    EXPECT_TRUE(
        text.contains(QStringLiteral("x-scheme-handler/") + QLatin1StringView(QuirewellAppDelegate::urlScheme) + u';'));
    EXPECT_TRUE(text.contains(QStringLiteral("application/x-quirewell-screenplay;")));
}

// Every kind of file a script opens from is offered to the program: the desktop entry names its type,
// and the types the system does not know are declared with their extensions.
TEST(DesktopEntry, registersEveryScriptFileTheDocumentReads)
{
    QFile entry(QwTest::sourceDir() + QStringLiteral("/src/app/resources/quirewell.desktop"));
    QFile mime(QwTest::sourceDir() + QStringLiteral("/src/app/resources/quirewell-mime.xml"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString entryText = QString::fromUtf8(entry.readAll());
    const QString mimeText = QString::fromUtf8(mime.readAll());

    const struct {
        const char* type;
        const char* declaredGlob; // for a type this program declares itself
    } types[] = {
        {"application/x-quirewell-screenplay", "*.qwg"},
        {"application/x-quirewell-screenplay", "*.loamfold"},
        {"application/x-fdx", "*.fdx"},
        {"text/x-fountain", "*.fountain"},
        {"text/plain", nullptr},
        {"application/pdf", nullptr},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", nullptr},
    };
    for (const auto& t : types) {
        SCOPED_TRACE(t.type);
        EXPECT_TRUE(entryText.contains(QLatin1StringView(t.type) + u';'));
        if (t.declaredGlob) {
            const qsizetype declared =
                mimeText.indexOf(QStringLiteral("<mime-type type=\"%1\">").arg(QLatin1StringView(t.type)));
            ASSERT_GE(declared, 0);
            const qsizetype glob = mimeText.indexOf(
                QStringLiteral("<glob pattern=\"%1\"/>").arg(QLatin1StringView(t.declaredGlob)), declared);
            EXPECT_GT(glob, declared);
            EXPECT_LT(glob, mimeText.indexOf(u"</mime-type>", declared));
        }
    }
}
