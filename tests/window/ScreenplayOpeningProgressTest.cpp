// The progress window of a Word or PDF import: it follows the pages the background import reports, the
// application keeps running meanwhile, and the window goes when the script has opened.
#include "layout/ScreenplayMeasure.h"
#include "document/ScreenplayDocumentController.h"
#include "window/ScreenplayOpeningProgress.h"
#include "support/TaskWait.h"

#include <QFile>
#include <QProgressDialog>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A page import that reports its first page, then holds until the test lets it finish.
struct HeldImport : ScriptImporting {
    std::expected<QuirewellDocumentModel, ScreenplayDocumentError> fdx(const QByteArray&, const QString& path) override
    {
        return std::unexpected(ScreenplayDocumentError::unsupportedType(path));
    }
    std::expected<QuirewellDocumentModel, ScreenplayDocumentError> fountain(const QByteArray&,
                                                                            const QString& path) override
    {
        return std::unexpected(ScreenplayDocumentError::unsupportedType(path));
    }
    std::expected<Imported, ScreenplayDocumentError> fileImport(const QString&, const Progress& progress) override
    {
        progress(1, 3);
        release.acquire();
        progress(3, 3);
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Scan"_s);
        model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. HOUSE - DAY"_s)};
        return Imported{model, u"Imported 1 element from PDF."_s};
    }

    QSemaphore release;
};

class ScreenplayOpeningProgressTest : public ::testing::Test {
protected:
    ScreenplayOpeningProgressTest()
    {
        ScreenplayDocumentServices services;
        services.measure = ScriptMeasure(ScreenplayMeasure());
        services.importers = m_import;
        m_controller = std::make_unique<ScreenplayDocumentController>(services);
        QFile file(m_dir.filePath(u"Scan.pdf"_s));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
    }
    // An import a failed test left holding would keep its pool thread forever.
    ~ScreenplayOpeningProgressTest() override { m_import->release.release(2); }

    QTemporaryDir m_dir;
    std::shared_ptr<HeldImport> m_import = std::make_shared<HeldImport>();
    std::unique_ptr<ScreenplayDocumentController> m_controller;
};

} // namespace

TEST_F(ScreenplayOpeningProgressTest, ShowsThePagesReadWhileTheApplicationRunsAndClosesOnceOpen)
{
    ScreenplayOpeningProgress progress(*m_controller, std::chrono::milliseconds(0));
    const QString path = m_dir.filePath(u"Scan.pdf"_s);

    auto opening = m_controller->openDocument(path);
    QProgressDialog* window = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        window = progress.window(path);
        return window && window->value() == 1;
    }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->maximum(), 3);
    EXPECT_EQ(window->labelText(), u"Importing “Scan.pdf”… page 1 of 3"_s);
    // The main thread is free while the import holds: its timers still fire.
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }));

    m_import->release.release();
    const auto opened = waitForTask(std::move(opening));

    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->document->notices().importNotice(), u"Imported 1 element from PDF."_s);
    EXPECT_FALSE(progress.window(path));
}

TEST_F(ScreenplayOpeningProgressTest, AQuickImportOpensBeforeItsWindowShows)
{
    ScreenplayOpeningProgress progress(*m_controller, std::chrono::hours(1));
    const QString path = m_dir.filePath(u"Scan.pdf"_s);

    auto opening = m_controller->openDocument(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.window(path) && progress.window(path)->value() == 1; }));
    EXPECT_FALSE(progress.window(path)->isVisible());
    m_import->release.release();

    EXPECT_TRUE(waitForTask(std::move(opening)).has_value());
    EXPECT_FALSE(progress.window(path));
}
