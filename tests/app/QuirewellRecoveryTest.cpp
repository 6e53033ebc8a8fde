// The shell's recovery service over the real recovery area and document controller: the Earlier Versions
// window of a script and its end with the script, the periodic autosave of the open scripts, and quitting
// with the stores drained after every session has ended.
#include "app/QuirewellAppDelegate.h"
#include "app/QuirewellAutosaveDocuments.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellRecovery.h"
#include "layout/ScreenplayMeasure.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "document/ScreenplayDocumentPrompts.h"
#include "recovery/EarlierVersionsModel.h"
#include "recovery/EarlierVersionsWindow.h"
#include "recovery/PeriodicAutosaveScheduler.h"
#include "recovery/RecoveryRecorders.h"
#include "recovery/ScreenplayRecoveryCoordinator.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayVersionStore.h"
#include "support/ManualClock.h"
#include "support/TaskWait.h"
#include "window/ScreenplayDocumentWindowMaker.h"

#include "RecordingServices.h"
#include "ScriptFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Records the failures shown on documents; never asked anything else here.
class RecordingPrompts final : public ScreenplayDocumentPrompts {
public:
    QCoro::Task<SaveAnswer> askToSaveChanges(ScreenplayDocument&) override { co_return SaveAnswer::DontSave; }
    QCoro::Task<bool> askToCloseAnyway(ScreenplayDocument&) override { co_return true; }
    QCoro::Task<std::optional<QString>> chooseSaveLocation(ScreenplayDocument&) override { co_return std::nullopt; }
    void presentError(ScreenplayDocument* document, const ScreenplayDocumentError& error) override
    {
        // The document pointer is kept for comparison, to tell which script a failure was shown
        // on; the tests do not follow it.
        shown.append({document, error.message});
    }

    QList<std::pair<ScreenplayDocument*, QString>> shown;
};

// The action line is always the second element, and actionOnDisk() relies on that index. The id is
// set by the caller so that a test can look up the script's versions by it.
QuirewellDocumentModel script(const QString& id, const QString& action)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Night Shift"_s);
    model.id = id;
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. DEPOT - NIGHT"_s),
                      ScreenplayElement(2, u"action"_s, action)};
    return model;
}

// Gives the same heading and element ids as script(), so replacing a script's elements with these
// changes the action text and nothing else. The empty id does not matter, as the elements alone
// are used.
QList<ScreenplayElement> withAction(const QString& action)
{
    return script({}, action).elements;
}

class QuirewellRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_stores = ScreenplayStores::inFolder(m_dir.filePath(u"Quirewell"_s));
        ScreenplayDocumentServices services;
        services.measure = ScriptMeasure(ScreenplayMeasure());
        // The documents, their recorders and the autosave scheduler share this one clock, so a
        // single advance() moves time for them together.
        services.clock = m_clock;
        // Lets a timed save write to the script's own file, which the autosave test reads back
        // from disk.
        services.autosavesInPlace = [] { return true; };
        // The stores must exist by now, since the documents' recorders are made from them.
        services.stores = RecoveryRecorders::documentStores(m_stores, m_clock);
        services.windows = std::make_shared<ScreenplayDocumentWindowMaker>();
        services.prompts = m_prompts;
        m_documents = std::make_unique<QuirewellDocuments>(services);
        m_coordinator = std::make_unique<ScreenplayRecoveryCoordinator>(
            ScreenplayRecoveryCoordinator::Services{m_stores, {}, {}, [](const RecoveryProcess&) { return false; }});
        m_scheduler = std::make_unique<PeriodicAutosaveScheduler>(m_clock);
        // Built last because it borrows plain pointers to the coordinator and the scheduler. The
        // controller is handed over as a function that looks it up in m_documents when called.
        m_recovery = std::make_unique<QuirewellRecovery>(
            QuirewellRecovery::Services{m_stores, m_coordinator.get(), m_scheduler.get(),
                                        [this] { return &m_documents->controller(); }, nullptr, [] {}});
    }

    void TearDown() override
    {
        // The order matters: the recovery service goes first, as it works on the others; then the
        // documents are released, and deferred deletions are delivered by hand because no event
        // loop is running. The stores are flushed last, so that what closing queued is written
        // before the temporary folder goes.
        m_recovery.reset();
        m_documents->release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stores.versions->flush();
        m_stores.recovery->flush();
    }

    QString writeScript(const QString& name, const QuirewellDocumentModel& model)
    {
        const QString path = m_dir.filePath(name);
        // Makes the folders in between, so a name such as "gone/Lost.qwg" can be written.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*model.encoded(&ScreenplayMeasure::oneOffStats));
        return path;
    }

    // A failed open is recorded as a test failure and gives null, so callers assert on the result
    // before using it.
    ScreenplayDocument* open(const QString& path)
    {
        auto opening = m_documents->controller().openDocument(path, true);
        auto opened = waitForTask(std::move(opening));
        EXPECT_TRUE(opened.has_value());
        return opened ? opened->document : nullptr;
    }

    // Gives an empty string when the file cannot be opened or decoded, or has fewer than two
    // elements, so a comparison with the expected text then fails instead of crashing.
    static QString actionOnDisk(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const auto read = QuirewellDocumentModel::decodeReportingRepairs(file.readAll());
        return read && read->model.elements.size() > 1 ? read->model.elements[1].text() : QString();
    }

    // Members are destroyed in reverse order: the folder, declared first, is removed last, after
    // the stores and the services that use it.
    QTemporaryDir m_dir;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    std::shared_ptr<RecordingPrompts> m_prompts = std::make_shared<RecordingPrompts>();
    ScreenplayStores m_stores;
    std::unique_ptr<QuirewellDocuments> m_documents;
    std::unique_ptr<ScreenplayRecoveryCoordinator> m_coordinator;
    std::unique_ptr<PeriodicAutosaveScheduler> m_scheduler;
    std::unique_ptr<QuirewellRecovery> m_recovery;
};

} // namespace

TEST_F(QuirewellRecoveryTest, earlierVersionsOpenOncePerScriptAndCloseWithIt)
{
    ScreenplayDocument* document = open(writeScript(u"Night Shift.qwg"_s, script(u"doc-1"_s, u"On disk."_s)));
    ASSERT_NE(document, nullptr);

    m_recovery->showEarlierVersions(*document);
    // A QPointer turns null when its window is deleted, which the last check of this test depends
    // on.
    QPointer window =
        qobject_cast<EarlierVersionsWindow*>(document->windows().reading(ScriptWindows::Reading::EarlierVersions));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), u"Earlier Versions — Night Shift.qwg"_s);
    // The version kept when the script opened is listed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->model()->versions().size() == 1; }));
    m_recovery->showEarlierVersions(*document);
    // Asking again must find the window already open for this script and not replace it with a
    // second one.
    EXPECT_EQ(document->windows().reading(ScriptWindows::Reading::EarlierVersions), window.data());

    // A window left open would take restores into a script that no longer exists.
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Either outcome is accepted: the window may be deleted or just hidden.
    EXPECT_TRUE(!window || !window->isVisible());
}

TEST_F(QuirewellRecoveryTest, aSharedScriptGetsNoEarlierVersionsWindow)
{
    ScreenplayDocument* document = open(writeScript(u"Shared.qwg"_s, script(u"doc-2"_s, u"Ours."_s)));
    ASSERT_NE(document, nullptr);
    // The script is opened as an ordinary one and then changed in kind, so the kind is the only
    // thing that can keep the window away.
    makeKind(*document, ScriptKind::SharedEditable);

    m_recovery->showEarlierVersions(*document);

    EXPECT_EQ(document->windows().reading(ScriptWindows::Reading::EarlierVersions), nullptr);
}

TEST_F(QuirewellRecoveryTest, theAutosaveTimerSavesEditedScriptsInPlaceAndShowsEachFailureOnItsScript)
{
    const QString keptPath = writeScript(u"Kept.qwg"_s, script(u"doc-3"_s, u"First draft."_s));
    const QString lostPath = writeScript(u"gone/Lost.qwg"_s, script(u"doc-4"_s, u"First draft."_s));
    ScreenplayDocument* kept = open(keptPath);
    ScreenplayDocument* lost = open(lostPath);
    ScreenplayDocument* untouched = open(writeScript(u"Untouched.qwg"_s, script(u"doc-5"_s, u"As it was."_s)));
    ASSERT_TRUE(kept && lost && untouched);
    kept->replaceElements(withAction(u"Second draft."_s));
    lost->replaceElements(withAction(u"Second draft."_s));
    // Removed after the script was opened and edited, so it is the save that fails and not the
    // opening.
    QDir(m_dir.filePath(u"gone"_s)).removeRecursively();

    m_scheduler->configure(true, 60);
    // Moves the clock by exactly the configured interval, so a round of saving falls due without
    // real waiting. The saves themselves finish later, hence the wait for the count to reach zero.
    m_clock->advance(60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_scheduler->documentsBeingSavedCount() == 0; }));

    EXPECT_FALSE(kept->isEdited());
    EXPECT_EQ(actionOnDisk(keptPath), u"Second draft."_s);
    // A failed save must leave the script marked as edited, or its changes would pass for saved.
    EXPECT_TRUE(lost->isEdited());
    // Three scripts are open but one failure is shown: neither the saved nor the untouched script
    // may report anything.
    ASSERT_EQ(m_prompts->shown.size(), 1);
    EXPECT_EQ(m_prompts->shown.first().first, lost);
    EXPECT_FALSE(m_prompts->shown.first().second.isEmpty());
}

TEST_F(QuirewellRecoveryTest, quittingEndsEverySessionBeforeTheStoresAreDrained)
{
    ScreenplayDocument* document = open(writeScript(u"Night Shift.qwg"_s, script(u"doc-6"_s, u"Saved."_s)));
    ASSERT_NE(document, nullptr);
    document->replaceElements(withAction(u"Unsaved."_s));
    m_clock->advance(2); // the recorder keeps a copy
    // Flushed before the folder is listed, so that the copy is on disk. Finding files now gives
    // the later check for an empty folder its meaning.
    m_stores.recovery->flush();
    ASSERT_EQ(QDir(m_stores.recovery->directory()).entryList(QDir::Files).size(), 2);

    RecordingServices host;
    // Just the documents and the recovery service are filled in; the delegate has to manage the
    // quit without the rest.
    QuirewellServices services;
    services.documents = m_documents.get();
    services.recovery = m_recovery.get();
    QuirewellAppDelegate delegate(services, host);
    // Both effects checked below must be complete when this call returns, since no event loop runs
    // afterwards to finish them.
    delegate.applicationWillTerminate();

    // Without waiting: the copy is gone and the unsaved work is a version on disk.
    EXPECT_TRUE(QDir(m_stores.recovery->directory()).entryList(QDir::Files).isEmpty());
    const QList<ScreenplayVersion> versions = m_stores.versions->versions(u"doc-6"_s);
    ASSERT_FALSE(versions.isEmpty());
    // The edit was never saved to the script's file, so ending the session has to keep it as a
    // version of this kind.
    EXPECT_EQ(versions.first().kind, ScreenplayVersion::Kind::ClosedWithoutSaving);
}
