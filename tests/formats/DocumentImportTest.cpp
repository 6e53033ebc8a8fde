// Opening scripts of other formats through the document controller, as the application does: real
// files of each kind in a temporary folder, read by the format readers off the main thread, each opening
// as an edited, untitled native script with the notice of a Word or PDF import.
#include "FormatsTestSupport.h"

#include "formats/NativeScriptImporters.h"
#include "layout/ScreenplayMeasure.h"
#include "document/ScreenplayDocumentController.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Googletest builds a new fixture for each test, so a test starts with an empty temporary folder
// and a controller that holds no documents. A test puts a file in the folder with write() or
// scan(), hands its path to open(), and then looks at the returned document or at the controller
// itself.
class DocumentImportTest : public testing::Test {
protected:
    DocumentImportTest()
    {
        // Only the measure and the importers are set here; the other services keep their default
        // values.
        ScreenplayDocumentServices services;
        services.measure = ScriptMeasure(ScreenplayMeasure());
        services.importers = std::make_shared<NativeScriptImporters>();
        m_controller = std::make_unique<ScreenplayDocumentController>(services);
    }

    QString write(const QString& name, const QByteArray& bytes) const
    {
        // The file is a local, so it is closed and its bytes are flushed before the caller has the
        // path to open. The full path is returned, which is what importedSourcePath() is compared
        // with later.
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // The page image of the Word fixture's PDF, wrapped in a PDF that has no text layer: a scan.
    QString scan(const QString& name) const
    {
        // At 72 dots an inch one painter unit is one point, so a Letter page of 8.5 by 11 inches
        // is 612 by 792 units. The image is stretched over that whole rectangle, whatever its size
        // in pixels. Page size, margins and resolution are set before the painter starts, because
        // the painter begins the first page with them.
        QImage page;
        EXPECT_TRUE(page.loadFromData(FormatsTest::fixture(u"pilot-scan.png"_s)));
        QPdfWriter writer(m_dir.filePath(name));
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF());
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.drawImage(QRectF(0, 0, 612, 792), page);
        painter.end();
        return m_dir.filePath(name);
    }

    std::expected<ScreenplayDocumentController::Opened, ScreenplayDocumentError> open(const QString& path)
    {
        // Blocks until the task has its result, so a test can check the document, and any progress
        // it has heard, on the next line.
        return waitForTask(m_controller->openDocument(path));
    }

    // Declared before the controller and therefore destroyed after it: the folder outlives
    // whatever the controller still has of its files.
    QTemporaryDir m_dir;
    std::unique_ptr<ScreenplayDocumentController> m_controller;
};

// The LibreOffice pilot as the layout import reads it from Word and from a PDF text layer.
const QStringList pilot{u"scene:INT. LIGHTHOUSE - NIGHT"_s,
                        u"action:Waves hammer the rocks below. MARA climbs the spiral stairs with a lantern."_s,
                        u"character:MARA"_s,
                        u"parenthetical:(breathless)"_s,
                        u"dialogue:Someone has to keep the light burning."_s,
                        u"character:TOMAS (O.S.)"_s,
                        u"dialogue:Not tonight. Come down."_s,
                        u"transition:CUT TO:"_s,
                        u"scene:EXT. HARBOUR - DAWN"_s,
                        u"action:The boats are gone."_s};

} // namespace

TEST_F(DocumentImportTest, EachFormatOpensAsAnEditedUntitledScriptWithItsNotice)
{
    // A notice of nullopt means that there must be none, which differs from an empty one. The
    // upper-case ending of Notes.TXT checks that letter case in a file name does not matter. In
    // that file the Title line gives no element, while the Subject line comes back as action.
    const struct {
        QString name;
        QByteArray bytes;
        QStringList elements; // the first elements, or all of them for the pilot
        std::optional<QString> notice;
    } cases[] = {
        {u"Long Night.fdx"_s,
         FormatsTest::fixture(u"script.fdx"_s),
         {u"scene:INT. KITCHEN - NIGHT|#1"_s, u"action:Rain on the window. A kettle **starts** to whistle..."_s},
         std::nullopt},
        {u"Long Night.fountain"_s,
         FormatsTest::fixture(u"roundtrip.fountain"_s),
         {u"outline-1:Act One"_s, u"summary:Bob comes home late."_s},
         std::nullopt},
        {u"Notes.TXT"_s,
         "Title: Notes\nSubject: the kettle\n\nINT. HOUSE - DAY\n\nShe waits.\n",
         {u"action:Subject: the kettle"_s, u"scene:INT. HOUSE - DAY"_s, u"action:She waits."_s},
         std::nullopt},
        {u"Pilot.docx"_s, FormatsTest::fixture(u"pilot.docx"_s), pilot, u"Imported 10 elements from Word."_s},
        {u"Pilot.pdf"_s, FormatsTest::fixture(u"pilot.pdf"_s), pilot, u"Imported 10 elements from PDF."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = write(c.name, c.bytes);

        const auto opened = open(path);

        ASSERT_TRUE(opened.has_value()) << opened.error().detail.toStdString();
        const ScreenplayDocument* document = opened->document;
        // The script is cut to the length of the expected list, so the FDX and Fountain cases pin
        // only its beginning. For the pilot the count of 10 in the notice covers the rest.
        EXPECT_EQ(FormatsTest::describe(document->model().elements).mid(0, c.elements.size()), c.elements);
        EXPECT_EQ(document->notices().importNotice(), c.notice);
        EXPECT_TRUE(document->isEdited());
        // Untitled means no path to save to; the source is remembered apart from it. The name
        // keeps all but the last ending: Long Night.fdx becomes Long Night.qwg.
        EXPECT_TRUE(document->filePath().isEmpty());
        EXPECT_EQ(document->fileType(), ScreenplayDocument::nativeTypeName());
        EXPECT_EQ(document->displayName(), QFileInfo(c.name).completeBaseName() + u".qwg"_s);
        EXPECT_EQ(document->importedSourcePath(), path);
        EXPECT_FALSE(document->lastSuccessfulSaveAt());
    }
}

TEST_F(DocumentImportTest, AScannedPdfIsRecognisedOffTheMainThreadWithItsPagesReported)
{
    const QString path = scan(u"Pilot scan.pdf"_s);
    QStringList heard;
    // Connected before opening, or the first report would be missed. Without a context object the
    // lambda runs in the thread that emits, so its thread check tells where the signal came from.
    QObject::connect(m_controller.get(), &ScreenplayDocumentController::openingProgress,
                     [&](const QString&, int done, int total) {
                         EXPECT_EQ(QThread::currentThread(), qApp->thread());
                         heard << u"%1/%2"_s.arg(done).arg(total);
                     });

    const auto opened = open(path);

    ASSERT_TRUE(opened.has_value()) << opened.error().detail.toStdString();
    // The exact list also rules out repeated reports: the total is 0 at first, then 1, and the one
    // page is then counted as done.
    EXPECT_EQ(heard, (QStringList{u"0/0"_s, u"0/1"_s, u"1/1"_s}));
    const QStringList elements = FormatsTest::describe(opened->document->model().elements);
    // Text recognised from an image may differ in places, so two telling lines are looked for
    // instead of comparing the whole script. For the same reason only the end of the notice is
    // checked, not its count.
    EXPECT_TRUE(elements.contains(u"scene:INT. LIGHTHOUSE - NIGHT"_s)) << testing::PrintToString(elements);
    EXPECT_TRUE(elements.contains(u"character:MARA"_s)) << testing::PrintToString(elements);
    EXPECT_TRUE(opened->document->notices().importNotice().value_or(QString()).endsWith(
        u" The text was read from the page image, so check names and punctuation."_s));
}

TEST_F(DocumentImportTest, AFileTheReaderRefusesOpensNothingAndSaysWhy)
{
    const struct {
        QString name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {u"Broken.fdx"_s, "<FinalDraft><Content><Paragraph>",
         u"The file couldn’t be opened because it isn’t in the correct format."_s},
        {u"Empty.pdf"_s, "not a pdf", u"That file could not be opened."_s},
        {u"Notes.docx"_s, "plain words", u"That Word file has no document body."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto opened = open(write(c.name, c.bytes));

        ASSERT_FALSE(opened.has_value());
        // The kind is the same for the three files; only the message tells the reasons apart.
        EXPECT_EQ(opened.error().kind, ScreenplayDocumentError::Kind::ImportFailed);
        EXPECT_EQ(opened.error().message, c.message);
    }
    // Checked after the loop, so it covers the three refusals together.
    EXPECT_TRUE(m_controller->documents().isEmpty());
}
