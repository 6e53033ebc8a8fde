// Closing: the close check for each kind of storage, what a close and the end of a session record, and
// the windows that go with a document.
#include "support/DocumentTestSupport.h"

#include "shared_adapters/storage/SharedScriptStorage.h"

#include <QPointer>

namespace {

using Answer = ScreenplayDocumentPrompts::SaveAnswer;

// Shares the check of kept versions, and the step that lets Qt really delete closed windows, among
// the closing tests.
class DocumentClosingTest : public DocumentTest {
protected:
    // An object given to deleteLater lives until its DeferredDelete event is delivered. This
    // delivers those events for every receiver at once; without it a QPointer could still point to
    // a window that is already closed.
    static void releaseClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Picks out the versions kept for closing without saving, in the order they were requested and
    // across all documents of the test.
    QList<ScreenplayVersionRecording::Request> closedVersions() const
    {
        QList<ScreenplayVersionRecording::Request> found;
        for (const auto& request : m_versions->requests()) {
            if (request.kind == ScreenplayVersionKind::ClosedWithoutSaving)
                found.append(request);
        }
        return found;
    }
};

TEST_F(DocumentClosingTest, UneditedScriptClosesAtOnceWithItsWindow)
{
    ScreenplayDocument* document = open(writeScript(u"Calm.qwg"_s, script({u"x"_s})));
    // A QPointer turns null when its object is deleted, so it can be asked about the window
    // afterwards. value(0) gives null if there is no main window, which the next line rules out.
    QPointer<QObject> window = document->windows().main().value(0);
    ASSERT_TRUE(window);

    EXPECT_TRUE(await(controller().closeDocument(document)));
    releaseClosedWindows();

    EXPECT_EQ(m_prompts->saveQuestions, 0);
    EXPECT_TRUE(controller().documents().isEmpty());
    EXPECT_FALSE(window);
    EXPECT_TRUE(closedVersions().isEmpty());
    // Closing an unedited script ends by discarding its recovery data.
    EXPECT_EQ(m_recovery->calls.last(), u"discard"_s);
}

TEST_F(DocumentClosingTest, EditedScriptAsksWhetherToSave)
{
    // Cancel keeps the script open and the file as it was, not saving closes it and keeps the edit
    // as a version, and saving writes the edit to the file and needs no such version.
    const struct {
        Answer answer;
        bool closes;
        bool keepsUnsavedVersion;
        QString fileText;
    } cases[] = {
        {Answer::Cancel, false, false, u"Saved."_s},
        {Answer::DontSave, true, true, u"Saved."_s},
        {Answer::Save, true, false, u"Unsaved."_s},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index);
        // A new name for each case matters because the script of the Cancel case stays open: the
        // same path would give that document back.
        const QString file = writeScript(u"Asked%1.qwg"_s.arg(index++), script({u"Saved."_s}));
        ScreenplayDocument* document = open(file);
        document->replaceElements(elements({u"Unsaved."_s}));
        m_prompts->saveAnswer = c.answer;
        // The fakes go on counting through all the cases, so each round compares with the numbers
        // from just before its close.
        const int questions = m_prompts->saveQuestions;
        const qsizetype versionsBefore = closedVersions().size();

        const bool closed = await(controller().closeDocument(document));

        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(m_prompts->saveQuestions, questions + 1);
        EXPECT_EQ(controller().documentForPath(file) != nullptr, !c.closes);
        EXPECT_EQ(closedVersions().size(), versionsBefore + (c.keepsUnsavedVersion ? 1 : 0));
        // Reads the file from disk, so this is what was really saved and not what the document
        // holds in memory.
        EXPECT_EQ(readBack(file)->elements, elements({c.fileText}));
    }
    const auto unsaved = closedVersions();
    ASSERT_EQ(unsaved.size(), 1);
    // The one version comes from the second case, index 1, which closed without saving. It holds
    // the unsaved text, not the text of the file.
    EXPECT_EQ(unsaved[0].title, u"Asked1"_s);
    EXPECT_EQ(unsaved[0].model.elements, elements({u"Unsaved."_s}));
}

TEST_F(DocumentClosingTest, UntitledScriptSavesWhereTheWriterChoosesOrStaysOpen)
{
    ScreenplayDocument* document = untitled(script({u"New."_s}));
    // The script was made with its text and not edited, so it is marked as changed by hand to make
    // the close ask about saving.
    document->updateChangeCount(ScreenplayDocument::ChangeKind::Done);
    m_prompts->saveAnswer = Answer::Save;

    // The answer is to save, but no place has been chosen yet, so nothing can be written and the
    // close is called off with the script still open.
    EXPECT_FALSE(await(controller().closeDocument(document)));
    EXPECT_EQ(controller().documents().size(), 1);

    m_prompts->saveLocation = path(u"Chosen.qwg"_s);
    EXPECT_TRUE(await(controller().closeDocument(document)));
    EXPECT_EQ(readBack(path(u"Chosen.qwg"_s))->elements, elements({u"New."_s}));
}

TEST_F(DocumentClosingTest, SharedScriptAsksOnlyWhenChangesWouldBeLost)
{
    const struct {
        bool atRisk;
        bool closeAnyway;
        bool closes;
        int questions;
    } cases[] = {{false, false, true, 0}, {true, false, false, 1}, {true, true, true, 1}};
    for (const auto& c : cases) {
        // Gives the three cases the numbers 0, 2 and 3 in a failure message.
        SCOPED_TRACE(c.atRisk * 2 + c.closeAnyway);
        ScreenplayDocument* document = untitled(script({u"Shared."_s}));
        auto shared = std::make_shared<FakeSharedWindow>();
        shared->atRisk = c.atRisk;
        SharedScriptStorage::moveIn(*document, shared);
        m_prompts->closeAnyway = c.closeAnyway;
        // The fakes are shared by all the cases, so these counts start again each time, while the
        // shared window is new in every round.
        m_prompts->closeQuestions = 0;
        m_recovery->calls.clear();

        const bool closed = await(controller().closeDocument(document));

        EXPECT_EQ(closed, c.closes);
        // The window is asked once whether changes are at risk, also when they are not; the writer
        // is asked only when they are.
        EXPECT_EQ(shared->asked, 1);
        EXPECT_EQ(m_prompts->closeQuestions, c.questions);
        EXPECT_EQ(shared->closes > 0, c.closes);
        EXPECT_EQ(m_prompts->saveQuestions, 0);
        EXPECT_TRUE(m_recovery->calls.isEmpty()); // a shared script's session ends in its binding
    }
    // Closing anyway, with changes at risk, does not keep a version as closing an edited file
    // without saving does.
    EXPECT_TRUE(closedVersions().isEmpty());
}

TEST_F(DocumentClosingTest, ClosingADocumentClosesItsReadingWindows)
{
    ScreenplayDocument* document = open(writeScript(u"Read.qwg"_s, script({u"x"_s})));
    // Plain objects are enough to stand for windows here. They have no parent that would delete
    // them, so a pointer that turns null shows that the close did it.
    QPointer<QObject> titlePage = new QObject;
    QPointer<QObject> navigator = new QObject;
    QPointer<QObject> versions = new QObject;
    document->windows().setReading(ScriptWindows::Reading::TitlePage, titlePage);
    document->windows().setReading(ScriptWindows::Reading::Navigator, navigator);
    document->windows().setReading(ScriptWindows::Reading::EarlierVersions, versions);

    EXPECT_TRUE(await(controller().closeDocument(document)));
    releaseClosedWindows();

    EXPECT_FALSE(titlePage);
    EXPECT_FALSE(navigator);
    EXPECT_FALSE(versions);
}

TEST_F(DocumentClosingTest, EmptyingASharedWindowKeepsTheIdAndClosesItsReadingWindows)
{
    ScreenplayDocument* document = untitled(script({u"Secret."_s, u"More."_s}));
    // Edited before the move, so there is changed text behind the window by the time it is
    // emptied.
    document->replaceElements(elements({u"Secret, edited."_s}));
    SharedScriptStorage::moveIn(*document, std::make_shared<FakeSharedWindow>());
    QPointer<QObject> titlePage = new QObject;
    QPointer<QObject> versions = new QObject;
    document->windows().setReading(ScriptWindows::Reading::TitlePage, titlePage);
    document->windows().setReading(ScriptWindows::Reading::EarlierVersions, versions);
    // Noted before the script is emptied, as it has to be the same afterwards while the text and
    // the title are replaced.
    const QString id = document->model().id;

    document->clearSharedScript();
    releaseClosedWindows();

    EXPECT_EQ(document->model().id, id);
    EXPECT_TRUE(document->model().elements.isEmpty());
    EXPECT_EQ(document->model().meta.title, u"A shared script"_s);
    EXPECT_EQ(document->displayName(), u"A shared script"_s);
    EXPECT_EQ(document->undoStack()->count(), 0);
    // The title page window goes, but the one with earlier versions stays open, so the two kinds
    // are treated differently here.
    EXPECT_FALSE(titlePage);
    EXPECT_TRUE(versions);
}

TEST_F(DocumentClosingTest, BlockedSharedWindowLosesItsReadingWindowsAndAfterSignOutItsName)
{
    ScreenplayDocument* document = open(writeScript(u"Blocked.qwg"_s, script({u"x"_s})));
    SharedScriptStorage::moveIn(*document, std::make_shared<FakeSharedWindow>());
    QPointer<QObject> navigator = new QObject;
    document->windows().setReading(ScriptWindows::Reading::Navigator, navigator);

    // With false the reading windows close and the name stays. With true, further down, the name
    // of the script is hidden behind a general one as well.
    document->sharedBlocked(false);
    releaseClosedWindows();
    EXPECT_FALSE(navigator);
    EXPECT_EQ(document->displayName(), u"Blocked.qwg"_s);

    document->sharedBlocked(true);
    EXPECT_EQ(document->displayName(), u"A shared script"_s);
}

TEST_F(DocumentClosingTest, ClosingAllDocumentsStopsAtTheFirstThatStaysOpen)
{
    open(writeScript(u"A.qwg"_s, script({u"x"_s})));
    ScreenplayDocument* edited = open(writeScript(u"B.qwg"_s, script({u"x"_s})));
    open(writeScript(u"C.qwg"_s, script({u"x"_s})));
    // Only B is edited, so A closes without a question and B asks. The answer is Cancel, which
    // ends the run before C: two scripts are left, with B first.
    edited->replaceElements(elements({u"Keep me."_s}));
    m_prompts->saveAnswer = Answer::Cancel;

    EXPECT_FALSE(await(controller().closeAllDocuments()));

    ASSERT_EQ(controller().documents().size(), 2);
    EXPECT_EQ(controller().documents()[0], edited);
}

} // namespace
