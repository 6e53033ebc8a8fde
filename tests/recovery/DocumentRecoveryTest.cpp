// The recovery area wired to the real document object and its controller.
#include "RecoveryTestSupport.h"

#include "layout/ScreenplayMeasure.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "recovery/DocumentControllerOpening.h"
#include "recovery/EarlierVersionsModel.h"
#include "recovery/EarlierVersionsWindow.h"
#include "recovery/RecoveryRecorders.h"
#include "recovery/ScreenplayDocumentLink.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayVersionStore.h"
#include "support/ManualClock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <memory>

using RecoveryTest::script;
using RecoveryTest::utc;

// Runs the real controller and stores in a temporary folder. One manual clock is shared by the
// document services and the recorders, so recovery copies fall due when a test advances it and not
// with real time.
class DocumentRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_stores = ScreenplayStores::inFolder(m_dir.path());
        ScreenplayDocumentServices services;
        services.measure = ScriptMeasure{ScreenplayMeasure()};
        services.clock = m_clock;
        services.stores = RecoveryRecorders::documentStores(m_stores, m_clock);
        m_controller = std::make_unique<ScreenplayDocumentController>(services);
        m_opening = std::make_shared<DocumentControllerOpening>(m_controller.get());
    }

    void TearDown() override
    {
        m_controller.reset();
        // No event loop runs during teardown, so objects handed to deleteLater would outlive the
        // test. Sending the deferred deletes here ends them while the stores still exist, and
        // whatever they queue on the way out is covered by the flushes that follow.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Writes still queued (a restore keeps a version first) finish before the folder goes.
        m_stores.versions->flush();
        m_stores.recovery->flush();
    }

    // The file name is fixed, so a second call in one test would overwrite the first script, and
    // the tests expect the title "Night Shift" from it. The open is checked with EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    QString writeScript(const QuirewellDocumentModel& model)
    {
        const QString path = m_dir.path() + u"/Night Shift.qwg"_s;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*model.encoded(&ScreenplayMeasure::oneOffStats));
        return path;
    }

    // Opening answers through a callback, so this spins the event loop until it has run. A
    // separate flag marks the answer because null is itself an answer, the one given for a missing
    // file.
    std::shared_ptr<RecoveryDocument> open(const QString& path)
    {
        std::shared_ptr<RecoveryDocument> opened;
        bool answered = false;
        m_opening->openFile(path, [&](std::shared_ptr<RecoveryDocument> document) {
            opened = std::move(document);
            answered = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }));
        return opened;
    }

    // Looks at the recovery folder as a later launch would: a second store with a fresh session id
    // reads it, and the predicate answers false for each process, so copies of the session still
    // running count as interrupted work. The flush comes first because copies are written from a
    // queue.
    QList<RecoveredScreenplay> leftBehind()
    {
        m_stores.recovery->flush();
        return ScreenplayRecoveryStore(m_dir.path() + u"/Recovery"_s, QUuid::createUuid())
            .interruptedWork([](const RecoveryProcess&) { return false; });
    }

    // Declared first so that it is destroyed last: the folder is removed after the stores and
    // documents that write into it are gone.
    QTemporaryDir m_dir;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(utc("2026-03-01T10:00:00Z"));
    ScreenplayStores m_stores;
    std::unique_ptr<ScreenplayDocumentController> m_controller;
    std::shared_ptr<DocumentControllerOpening> m_opening;
};

TEST_F(DocumentRecoveryTest, AnEditedDocumentKeepsACopyAndVersionsUntilItsSessionEnds)
{
    const QString path = writeScript(script(u"doc-1"_s, u"On disk."_s));
    ASSERT_NE(open(path), nullptr);
    ScreenplayDocument* document = m_controller->documentForPath(path);
    ASSERT_NE(document, nullptr);
    QList<ScreenplayElement> elements = document->model().elements;
    elements[1].setText(u"Typed."_s);

    document->replaceElements(elements);
    // Typing alone leaves no copy yet; moving the clock by 2 makes the recovery copy fall due
    // without waiting in real time.
    m_clock->advance(2);

    const QList<RecoveredScreenplay> copies = leftBehind();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].model.elements[1].text(), u"Typed."_s);
    EXPECT_EQ(copies[0].entry.filePath, path);
    // The title is the file name without its suffix: "Night Shift.qwg" gives "Night Shift".
    EXPECT_EQ(copies[0].entry.title, u"Night Shift"_s);

    // The typed text was never saved, so ending the session drops the recovery copy but keeps the
    // text as a closedWithoutSaving version. The version store is flushed by hand, while
    // leftBehind flushes the recovery store itself.
    document->endSession();
    m_stores.versions->flush();
    EXPECT_TRUE(leftBehind().isEmpty());
    QStringList kinds;
    for (const ScreenplayVersion& version : m_stores.versions->versions(u"doc-1"_s))
        kinds.append(ScreenplayVersion::rawValue(version.kind));
    // The copy asked for a while-writing version too, but the opened one is under ten minutes old.
    EXPECT_EQ(kinds, (QStringList{u"closedWithoutSaving"_s, u"opened"_s}));
}

TEST_F(DocumentRecoveryTest, RestoringIntoADocumentIsOneUndoStepAndAFrozenOneRefuses)
{
    const QString path = writeScript(script(u"doc-1"_s, u"On disk."_s));
    const std::shared_ptr<RecoveryDocument> link = open(path);
    ASSERT_NE(link, nullptr);
    ScreenplayDocument* document = m_controller->documentForPath(path);
    // Opening and looking up by document must give the same link object, or two links could act on
    // one script.
    EXPECT_EQ(ScreenplayDocumentLink::of(document), link);

    // The restored model carries another id on purpose: its elements are taken over, but the
    // document stays "doc-1", the id under which its versions are kept.
    EXPECT_TRUE(link->restoreContent(script(u"other-id"_s, u"Recovered."_s), u"Restore Unsaved Changes"_s));
    EXPECT_EQ(document->model().elements[1].text(), u"Recovered."_s);
    EXPECT_EQ(document->model().id, u"doc-1"_s);
    EXPECT_TRUE(link->isEdited());
    EXPECT_EQ(document->undoStack()->undoText(), u"Restore Unsaved Changes"_s);
    // A single undo has to bring the old text back, which shows that the whole restore was pushed
    // as one step.
    document->undoStack()->undo();
    EXPECT_EQ(document->model().elements[1].text(), u"On disk."_s);

    // The undo above left "On disk." in place, so finding that text again after the refused call
    // proves that nothing was written.
    document->freezes().setShareProgress(NativeShareProgress::sharing());
    EXPECT_FALSE(link->canEdit());
    EXPECT_FALSE(link->restoreContent(script(u"doc-1"_s, u"Recovered."_s), u"Restore Unsaved Changes"_s));
    EXPECT_EQ(document->model().elements[1].text(), u"On disk."_s);
}

TEST_F(DocumentRecoveryTest, AnUntitledScriptOpensEditedAndItsLinkEndsWithIt)
{
    // A weak pointer watches the link without keeping it alive; once the inner scope ends, no
    // strong reference is left in the test.
    std::weak_ptr<RecoveryDocument> weak;
    {
        const std::shared_ptr<RecoveryDocument> link =
            m_opening->openUntitled(script(u"doc-9"_s, u"Never saved."_s), u"Pilot"_s);
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(link->isEdited());
        EXPECT_EQ(link->displayName(), u"Pilot"_s);
        EXPECT_TRUE(link->filePath().isEmpty());
        weak = link;
    }
    EXPECT_FALSE(weak.expired()); // the document keeps its link

    // Deleting the document directly must release its link, since the document was the one still
    // holding it.
    delete m_controller->documents().first();

    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(open(m_dir.path() + u"/missing.qwg"_s), nullptr);
}

TEST_F(DocumentRecoveryTest, TheEarlierVersionsWindowBelongsToItsDocument)
{
    const QString path = writeScript(script(u"doc-1"_s, u"On disk."_s));
    ASSERT_NE(open(path), nullptr);
    ScreenplayDocument* document = m_controller->documentForPath(path);
    // This version is recorded after the opened one but dated a month before it. The list goes by
    // date, so it ends up last, which is how the test picks it below.
    m_stores.versions->record(script(u"doc-1"_s, u"Earlier."_s), ScreenplayVersion::Kind::Saved, u"Night Shift"_s, path,
                              utc("2026-02-01T10:00:00Z"));
    m_stores.versions->flush();

    EarlierVersionsWindow* window = EarlierVersionsWindow::showFor(document, m_stores.versions, m_opening);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Earlier Versions — Night Shift.qwg"_s);
    // A second request for the same document returns the window already there instead of making
    // another.
    EXPECT_EQ(EarlierVersionsWindow::showFor(document, m_stores.versions, m_opening), window);
    EXPECT_EQ(document->windows().reading(ScriptWindows::Reading::EarlierVersions), window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->model()->versions().size() == 2; }));
    window->model()->setSelection(window->model()->versions().last().id); // the newest is the opened one
    // A selection alone is not enough to restore: the version's content must have been read first,
    // and that happens on the store's queue.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->model()->canRestore(); }));

    window->model()->restoreSelected();

    EXPECT_EQ(document->model().elements[1].text(), u"Earlier."_s);
    EXPECT_EQ(document->undoStack()->undoText(), u"Restore Version"_s);
    // Restoring also closes the window, and the document must have forgotten it at once, as there
    // is no wait before this check.
    EXPECT_EQ(document->windows().reading(ScriptWindows::Reading::EarlierVersions), nullptr);
}
