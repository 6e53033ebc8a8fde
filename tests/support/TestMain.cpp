// The main of every test program: widgets offscreen, and a private home folder for each test, so that no
// test reads or writes a real user's settings or data, nor another test's.
#include "platform/Defaults.h"
#include "platform/PluralText.h"
#include "support/PrivateHome.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Each test in a home of its own, made as it starts and removed once the next one has its own: what one
// test leaves in its settings, libraries or runtime folder never reaches the next.
class HomePerTest final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        std::unique_ptr<PrivateHome> previous = std::exchange(m_home, std::make_unique<PrivateHome>());
        // The defaults write what the last test left waiting into its home, and follow into this one.
        Defaults::standard();
        previous.reset();
    }

    void OnTestProgramEnd(const ::testing::UnitTest&) override { Defaults::standard().sync(); }

private:
    std::unique_ptr<PrivateHome> m_home;
};

} // namespace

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
    ::testing::UnitTest::GetInstance()->listeners().Append(new HomePerTest);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quirewell"));
    QApplication::setApplicationName(QStringLiteral("Quirewell"));
    PluralText::installEnglishPlurals();
    return RUN_ALL_TESTS();
}
