// Opening scripts: native and legacy files, repairs, failures, the choice of reader and imports.
#include "support/DocumentTestSupport.h"

#include "model/ScriptFileLimits.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// Importers that say which of them was asked.
struct FakeImporters : ScriptImporting {
    std::expected<QuirewellDocumentModel, ScreenplayDocumentError> fdx(const QByteArray&, const QString&) override
    {
        // Throws before anything is noted, as a reader would that runs out of memory halfway. The
        // caller has to turn the exception into an error.
        if (exhaust)
            throw std::bad_alloc();
        note(u"fdx"_s);
        return imported(u"From FDX"_s);
    }
    std::expected<QuirewellDocumentModel, ScreenplayDocumentError> fountain(const QByteArray&, const QString&) override
    {
        // Noted before the refusal, so a refused import still shows which reader was asked.
        note(u"fountain"_s);
        if (refuse)
            return std::unexpected(ScreenplayDocumentError::importFailed(u"The Fountain text couldn’t be read."_s));
        return imported(u"From Fountain"_s);
    }
    std::expected<Imported, ScreenplayDocumentError> fileImport(const QString&, const Progress& progress) override
    {
        note(u"fileImport"_s);
        {
            // The lock covers only this assignment. It can't be taken around note, which locks the
            // same non-recursive mutex, and it is released before progress calls out to other
            // code.
            QMutexLocker lock(&mutex);
            importedOnMainThread = QThread::currentThread() == qApp->thread();
        }
        // The callback may be empty, and calling an empty function would throw.
        if (progress) {
            progress(1, 2);
            progress(2, 2);
        }
        return Imported{imported(u"From a page"_s), u"Imported 1 element."_s};
    }

    // Takes the lock because a reader may run on a worker thread while the test's thread owns the
    // list.
    void note(const QString& reader)
    {
        QMutexLocker lock(&mutex);
        calls.append(reader);
    }
    // A blank script with a single action line, whose text names the reader it came from.
    static QuirewellDocumentModel imported(const QString& text)
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Imported"_s);
        model.elements = {ScreenplayElement(1, u"action"_s, text)};
        return model;
    }

    QMutex mutex;
    QStringList calls;
    bool refuse = false;
    bool exhaust = false;
    // Stays empty until a page import has run, so comparing it with false fails both for an import
    // on the main thread and for one that never happened.
    std::optional<bool> importedOnMainThread;
};

class DocumentReadingTest : public DocumentTest {
protected:
    // The double is put in place before any test asks for the controller or the services, which
    // take their importers from the fixture.
    DocumentReadingTest() { m_importers = m_fakeImporters; }

    // Creates a file with exactly these bytes in the test's folder and answers its full path. The
    // file is closed on return, so a reader that opens it next finds everything written.
    QString writeBytes(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    std::shared_ptr<FakeImporters> m_fakeImporters = std::make_shared<FakeImporters>();
};

TEST_F(DocumentReadingTest, NativeScriptOpensUneditedWithItsFileTimeAndAnOpenedVersion)
{
    const QString filePath = writeScript(u"Night Shift.qwg"_s, script({u"INT. OFFICE - NIGHT"_s, u"Rain."_s}));

    ScreenplayDocument* document = open(filePath);

    ASSERT_TRUE(document);
    EXPECT_EQ(document->model().elements, elements({u"INT. OFFICE - NIGHT"_s, u"Rain."_s}));
    EXPECT_FALSE(document->isEdited());
    // The time of the last save is the file's own modification time, not the moment of opening.
    EXPECT_EQ(document->lastSuccessfulSaveAt(), QFileInfo(filePath).lastModified().toUTC());
    EXPECT_EQ(document->versionTitle(), u"Night Shift"_s);
    const auto versions = m_versions->requests();
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions[0].kind, ScreenplayVersionKind::Opened);
    EXPECT_EQ(versions[0].title, u"Night Shift"_s);
    EXPECT_EQ(versions[0].filePath, filePath);
    EXPECT_EQ(versions[0].model, document->model());
    // A native script passes no imported name to its window; an import passes the name of its
    // source, as the import test below shows.
    EXPECT_EQ(m_windows->importedNames, QList<std::optional<QString>>{std::nullopt});
    EXPECT_EQ(m_watchdog->operations, QStringList{u"document_open"_s});
    ASSERT_EQ(m_analytics->events.size(), 1);
    EXPECT_EQ(m_analytics->events[0].first, u"editor_opened"_s);
    EXPECT_EQ(m_analytics->events[0].second, (QMap<QString, QString>{{u"source"_s, u"local"_s}}));
}

TEST_F(DocumentReadingTest, LegacyScriptOpensThroughTheNativeReaderWithItsRepairsToSave)
{
    // The fixture's cards share an id, so the repaired ids make the script edited.
    const QString fixture = QwTest::sourceDir() + u"/tests/model/golden/input/legacy.loamfold"_s;

    ScreenplayDocument* document = open(fixture);

    ASSERT_TRUE(document);
    EXPECT_FALSE(document->model().elements.isEmpty());
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(document->fileType(), u"Loamfold Screenplay"_s);
    // The legacy extension and type belong to the native reader, so no importer may be asked.
    EXPECT_TRUE(m_fakeImporters->calls.isEmpty());
}

TEST_F(DocumentReadingTest, RepairedBeatIdsMakeTheOpenedScriptEdited)
{
    QuirewellDocumentModel model = script({u"INT. BOARD ROOM - DAY"_s});
    // The same card is put in twice below, so two beats share the id 4. Opening has to give one of
    // them another id, and that repair is a change still to be saved.
    const JSONObject card{{u"id"_s, 4}, {u"x"_s, 0}, {u"y"_s, 0}};
    model.beats = JSONArray{card, card};

    ScreenplayDocument* document = open(writeScript(u"Cards.qwg"_s, model));

    ASSERT_TRUE(document);
    EXPECT_TRUE(document->isEdited());
    EXPECT_FALSE(document->repairedBeatIDsOnOpen());
    EXPECT_EQ(document->saveStatusText(), u"Edited"_s);
}

TEST_F(DocumentReadingTest, FailedReadKeepsTheScriptAsItWas)
{
    QuirewellDocumentModel otherProgram = script({u"x"_s});
    // The file is well-formed and differs from a readable script only in its version number, which
    // is enough for it to be refused as no script.
    otherProgram.version = 2;
    const struct {
        QString file;
        ScreenplayDocumentError::Kind kind;
    } cases[] = {
        {path(u"missing.qwg"_s), ScreenplayDocumentError::Kind::Unreadable},
        {writeBytes(u"garbage.qwg"_s, "not json"), ScreenplayDocumentError::Kind::NotAScript},
        {writeScript(u"newer.qwg"_s, otherProgram), ScreenplayDocumentError::Kind::NotAScript},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ScreenplayDocument* document = untitled(script({u"Keep me."_s}));

        // Reads into an existing document instead of going through the controller, which answers a
        // failed opening with no document and would leave nothing to compare.
        auto read = await(document->read(c.file, ScreenplayDocument::nativeTypeName()));

        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind, c.kind);
        EXPECT_FALSE(read.error().message.isEmpty());
        EXPECT_EQ(document->model().elements, elements({u"Keep me."_s}));
        EXPECT_FALSE(document->lastSuccessfulSaveAt());
    }
    // A failed read must not record an opened version, for any of the files.
    EXPECT_TRUE(m_versions->requests().isEmpty());
}

// A script past any sane size, or a device that never ends, is refused before it is read: reading it
// whole would take all memory and end the application with every open script's unsaved work.
TEST_F(DocumentReadingTest, FilesPastTheSizeBoundAndDevicesAreRefusedUnread)
{
    // Gives a file its length without writing contents, so on a file system with sparse files the
    // 8 GiB cases take hardly any disk space. They would still fill memory if a reader loaded them
    // whole.
    const auto sparse = [&](const QString& name, qint64 size) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
        return file.fileName();
    };
    const QString zero = path(u"zero.qwg"_s);
    // A link with a script's extension that leads to an endless device. The device reports a size
    // of zero, so a size limit alone would let it through.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, zero));
    // Covers sizes far past the limit and the smallest one refused, a single byte over it. The fdx
    // and fountain names check that importers are guarded as well as the native reader.
    const QString cases[] = {
        sparse(u"huge.qwg"_s, qint64(8) << 30),
        sparse(u"past.qwg"_s, maximumScriptFileBytes + 1),
        sparse(u"huge.fdx"_s, qint64(8) << 30),
        sparse(u"huge.fountain"_s, qint64(8) << 30),
        u"/dev/zero"_s,
        zero,
    };
    for (const QString& file : cases) {
        SCOPED_TRACE(file.toStdString());
        ScreenplayDocument* document = untitled(script({u"Keep me."_s}));

        auto read = await(document->read(file, QString()));

        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind, ScreenplayDocumentError::Kind::NotAScript);
        // The same sentence, with the same apostrophes, as an import's refusal, naming the file.
        EXPECT_EQ(read.error().message,
                  u"The file “%1” couldn’t be opened because it isn’t in the correct format."_s.arg(
                      QFileInfo(file).fileName()));
        EXPECT_EQ(document->model().elements, elements({u"Keep me."_s}));
    }
    // The refusal comes before a reader is chosen to run, so no importer saw any of these files.
    EXPECT_TRUE(m_fakeImporters->calls.isEmpty());
}

TEST_F(DocumentReadingTest, ImporterRunningOutOfMemoryIsAnErrorNotAnEnd)
{
    m_fakeImporters->exhaust = true;
    const QString file = writeBytes(u"big.fdx"_s, "<FinalDraft/>");

    auto opened = await(controller().openDocument(file));

    ASSERT_FALSE(opened.has_value());
    // The exhausted importer ends as an ordinary unreadable-file error that names the file, and
    // the controller keeps no half-opened document.
    EXPECT_EQ(opened.error().kind, ScreenplayDocumentError::Kind::Unreadable);
    EXPECT_EQ(opened.error().message, u"The file “big.fdx” couldn’t be opened."_s);
    EXPECT_TRUE(controller().documents().isEmpty());
}

TEST_F(DocumentReadingTest, ControllerAnswersAnUnreadableFileWithItsErrorAndNoDocument)
{
    auto opened = await(controller().openDocument(path(u"missing.qwg"_s)));

    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().message, u"The file “missing.qwg” couldn’t be opened."_s);
    EXPECT_TRUE(controller().documents().isEmpty());
}

// An import extension beats a type name that says otherwise, as a.fdx shows against a Fountain
// type, and a.TXT shows that case doesn't matter. The native extension gives way: a.qwg with the
// type "fountain" goes to the Fountain importer.
TEST_F(DocumentReadingTest, ExtensionChoosesTheReaderBeforeTheTypeName)
{
    const struct {
        QString file;
        QString type;
        QString reader;
    } cases[] = {
        {u"a.fdx"_s, u"Fountain Screenplay"_s, u"fdx"_s},
        {u"a.xml"_s, u"My FINAL DRAFT Script"_s, u"fdx"_s},
        {u"a.pdf"_s, u"Fountain Screenplay"_s, u"fileImport"_s},
        {u"a.docx"_s, u"Word Screenplay"_s, u"fileImport"_s},
        {u"a.fountain"_s, u"Quirewell Screenplay"_s, u"fountain"_s},
        {u"a.TXT"_s, u"Quirewell Screenplay"_s, u"fountain"_s},
        {u"a.qwg"_s, u"fountain"_s, u"fountain"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        m_fakeImporters->calls.clear();
        ScreenplayDocument* document = untitled(script({u"x"_s}));

        // The bytes are the same for each row, so the choice can rest only on the file name and
        // the type name.
        auto read = await(document->read(writeBytes(c.file, "INT. HOUSE - DAY"), c.type));

        EXPECT_TRUE(read.has_value());
        EXPECT_EQ(m_fakeImporters->calls, QStringList{c.reader});
    }
}

// An import becomes a new script: edited, without a path, and named after its source with the
// native extension, so "Pilot.TXT" shows as "Pilot.qwg". The source is remembered separately and
// is not treated as the script's own file.
TEST_F(DocumentReadingTest, ImportOpensAsAnEditedUntitledNativeScript)
{
    const QString source = writeBytes(u"Pilot.TXT"_s, "INT. HOUSE - DAY");

    ScreenplayDocument* document = open(source);

    ASSERT_TRUE(document);
    EXPECT_EQ(document->model().elements.first().text(), u"From Fountain"_s);
    EXPECT_TRUE(document->isEdited());
    EXPECT_TRUE(document->filePath().isEmpty());
    EXPECT_EQ(document->fileType(), u"Quirewell Screenplay"_s);
    EXPECT_EQ(document->displayName(), u"Pilot.qwg"_s);
    EXPECT_EQ(document->importedSourcePath(), source);
    EXPECT_EQ(m_windows->importedNames, QList<std::optional<QString>>{u"Pilot"_s});
    EXPECT_FALSE(document->lastSuccessfulSaveAt());
    // The Fountain reader answers only a model. A notice comes with a page import, as the next
    // test shows.
    EXPECT_FALSE(document->notices().importNotice());
    EXPECT_TRUE(m_versions->requests().isEmpty());
}

TEST_F(DocumentReadingTest, PageImportKeepsItsNotice)
{
    ScreenplayDocument* document = open(writeBytes(u"Scan.pdf"_s, "%PDF-1.4"));

    ASSERT_TRUE(document);
    EXPECT_EQ(document->notices().importNotice(), u"Imported 1 element."_s);
}

TEST_F(DocumentReadingTest, PageImportRunsOffTheMainThreadAndReportsItsProgressThere)
{
    const QString source = writeBytes(u"Scan.pdf"_s, "%PDF-1.4");
    QStringList heard;
    // Connected without a receiver object, so the function runs directly on whichever thread emits
    // the signal. The thread check inside therefore proves that progress is brought back to the
    // main thread before it is announced.
    QObject::connect(&controller(), &ScreenplayDocumentController::openingProgress,
                     [&](const QString& path, int done, int total) {
                         EXPECT_EQ(QThread::currentThread(), qApp->thread());
                         heard << u"%1 %2/%3"_s.arg(QFileInfo(path).fileName()).arg(done).arg(total);
                     });
    QObject::connect(&controller(), &ScreenplayDocumentController::openingFinished,
                     [&](const QString& path) { heard << u"finished "_s + QFileInfo(path).fileName(); });

    ASSERT_TRUE(open(source));

    EXPECT_EQ(m_fakeImporters->importedOnMainThread, false);
    // The opening announces 0/0 before the importer has reported anything, then passes on the
    // importer's 1/2 and 2/2. The finished signal must come last, after all progress has been
    // delivered.
    EXPECT_EQ(heard, (QStringList{u"Scan.pdf 0/0"_s, u"Scan.pdf 1/2"_s, u"Scan.pdf 2/2"_s, u"finished Scan.pdf"_s}));
}

TEST_F(DocumentReadingTest, ImportFailuresPassTheImportersWordsOn)
{
    m_fakeImporters->refuse = true;
    auto refused = await(controller().openDocument(writeBytes(u"Broken.fountain"_s, "???")));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, u"The Fountain text couldn’t be read."_s);

    // The controller already exists and was made with the fake importers. Clearing the fixture's
    // pointer affects only services taken from now on, hence the separate document built here.
    m_importers = nullptr;
    ScreenplayDocument document(services());
    auto unsupported = await(document.read(writeBytes(u"Other.fdx"_s, "<xml/>"), u"Final Draft Screenplay"_s));
    ASSERT_FALSE(unsupported.has_value());
    EXPECT_EQ(unsupported.error().kind, ScreenplayDocumentError::Kind::UnsupportedType);
}

TEST_F(DocumentReadingTest, VersionTitleComesFromTheFileNameElseTheScriptTitle)
{
    QuirewellDocumentModel model = script({u"x"_s});
    model.meta.title = u"The Title Inside"_s;

    ScreenplayDocument* untitledDocument = untitled(model);
    ScreenplayDocument* fileDocument = open(writeScript(u"draft.two.qwg"_s, model));

    EXPECT_EQ(untitledDocument->versionTitle(), u"The Title Inside"_s);
    // Only the last extension is dropped, so the dot inside "draft.two" stays. The file name also
    // wins over the title inside, which both scripts carry.
    EXPECT_EQ(fileDocument->versionTitle(), u"draft.two"_s);
}

TEST_F(DocumentReadingTest, OpeningAnOpenFileFindsItsDocument)
{
    const QString filePath = writeScript(u"Once.qwg"_s, script({u"x"_s}));
    ScreenplayDocument* first = open(filePath);

    // The path is spelled differently but leads to the same file. Comparing the plain text of the
    // two paths would miss that and open a second document on one script.
    auto again = await(controller().openDocument(path(u"./Once.qwg"_s)));

    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->document, first);
    EXPECT_TRUE(again->alreadyOpen);
    EXPECT_EQ(controller().documents().size(), 1);
}

} // namespace
