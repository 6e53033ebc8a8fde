/*
 * Drives EarlierVersionsModel with a real version store in a temporary folder, while the document
 * and the opening of scripts are fakes that record what was asked of them. The tests put versions
 * into the store, open a model on it, and wait until the list and the preview have come back from
 * the store's queue before they check or act. Where the state between a request and its result
 * matters, a gate holds that queue. The model's time and calendar are fixed, so day titles and the
 * dates of new versions do not depend on when or where the tests run.
 */
#include "RecoveryTestSupport.h"

#include "recovery/EarlierVersionsModel.h"
#include "recovery/ScreenplayVersionStore.h"
#include "support/TaskWait.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using RecoveryTest::FakeDocument;
using RecoveryTest::script;
using RecoveryTest::utc;

class EarlierVersionsModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_shared<ScreenplayVersionStore>(m_dir.path() + u"/Versions"_s);
    }

    // Reads still in flight hold the store; its queued writes finish before the folder goes.
    void TearDown() override { m_store->flush(); }

    // Records a version and hands it back. The store answers through a callback, so the result
    // sits in a shared holder that the callback co-owns, and the flush makes sure it has been
    // filled. If no version was kept, value() throws and the test fails here rather than later.
    ScreenplayVersion keep(const QString& action, const QDateTime& at,
                           ScreenplayVersion::Kind kind = ScreenplayVersion::Kind::Saved)
    {
        auto made = std::make_shared<std::optional<ScreenplayVersion>>();
        m_store->record(script(u"doc-1"_s, action), kind, u"Night Shift"_s, {}, at, std::nullopt,
                        [made](const ScreenplayVersionStore::RecordOutcome& outcome) { *made = outcome.version; });
        m_store->flush();
        return made->value();
    }

    std::unique_ptr<EarlierVersionsModel> open()
    {
        auto model = std::make_unique<EarlierVersionsModel>(m_document, m_store, m_opening);
        // Now is 09:00 UTC on March 2, so March 1 counts as yesterday. A version kept before
        // restoring is stamped with this time as well.
        model->setNow([] { return utc("2026-03-02T09:00:00Z"); });
        model->setCalendar([] { return RecoveryTest::utcCalendar(); });
        return model;
    }

    // Waits until the list is read and, if something is selected, its preview too. Without a
    // selection no preview will ever come, so an empty list counts as settled.
    static bool settle(const EarlierVersionsModel& model)
    {
        return QTest::qWaitFor([&] { return model.hasLoaded() && (!model.selectedVersion() || model.preview()); });
    }

    // The text passed to script() is in the second element; an empty string stands for no preview.
    static QString previewText(const EarlierVersionsModel& model)
    {
        return model.preview() ? model.preview()->elements[1].text() : QString();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<ScreenplayVersionStore> m_store;
    std::shared_ptr<RecoveryTest::FakeOpening> m_opening = std::make_shared<RecoveryTest::FakeOpening>();
    // The fixture holds the document, so a test can close the script by letting go of it, or put
    // another in its place before opening a model.
    std::shared_ptr<FakeDocument> m_document =
        std::make_shared<FakeDocument>(script(u"doc-1"_s, u"Now."_s), u"/home/w/Night Shift.qwg"_s);
};

TEST_F(EarlierVersionsModelTest, AScriptWithoutVersionsHasNothingToShowOrDo)
{
    // The list is read on the store's queue: held, the read is certainly still pending (an empty folder is
    // otherwise read before the model is made).
    RecoveryTest::StoreGate gate(*m_store);
    auto model = open();
    EXPECT_FALSE(model->hasLoaded());
    gate.release();

    ASSERT_TRUE(settle(*model));

    EXPECT_TRUE(model->versions().isEmpty());
    EXPECT_FALSE(model->selection().has_value());
    EXPECT_FALSE(model->preview().has_value());
    EXPECT_FALSE(model->canRestore());
    EXPECT_FALSE(model->canOpenCopy());
}

TEST_F(EarlierVersionsModelTest, OpensOnTheNewestAndKeepsASelectionThatIsStillThere)
{
    const ScreenplayVersion older = keep(u"Older."_s, utc("2026-03-01T10:00:00Z"));
    const ScreenplayVersion newer = keep(u"Newer."_s, utc("2026-03-01T11:00:00Z"));
    auto model = open();
    ASSERT_TRUE(settle(*model));
    // Nothing was chosen yet, so the newest version is selected by itself.
    EXPECT_EQ(model->selection(), newer.id);
    EXPECT_EQ(previewText(*model), u"Newer."_s);
    EXPECT_TRUE(model->canRestore());

    model->setSelection(older.id);
    ASSERT_TRUE(settle(*model));
    keep(u"Newest."_s, utc("2026-03-01T12:00:00Z"));
    // The reload finds a newer version, but a choice the writer has made must not jump to it while
    // the chosen version still exists.
    waitForTask(model->reload());
    EXPECT_EQ(model->versions().size(), 3);
    EXPECT_EQ(model->selection(), older.id);
    EXPECT_EQ(previewText(*model), u"Older."_s);

    // The chosen version was pruned meanwhile.
    const QString folder = m_dir.path() + u"/Versions/doc-1/"_s;
    // A version is one file named by its id, in a folder named by the script's id. Deleting it
    // behind the store's back makes the selected id vanish from the next read, and the selection
    // falls back to the newest.
    QFile::remove(folder + older.id + u".json"_s);
    waitForTask(model->reload());
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(previewText(*model), u"Newest."_s);
}

TEST_F(EarlierVersionsModelTest, OnlyTheLastChoiceIsPreviewed)
{
    const ScreenplayVersion a = keep(u"A."_s, utc("2026-03-01T10:00:00Z"));
    const ScreenplayVersion b = keep(u"B."_s, utc("2026-03-01T11:00:00Z"));
    keep(u"C."_s, utc("2026-03-01T12:00:00Z"));
    auto model = open();
    ASSERT_TRUE(settle(*model));
    QStringList shown;
    // The signal also comes when the preview is cleared, so empty previews are left out and the
    // list holds just the contents that were shown.
    QObject::connect(model.get(), &EarlierVersionsModel::previewChanged, [&] {
        if (model->preview())
            shown.append(previewText(*model));
    });

    // With the queue held, both choices are made before either read can finish. Without the gate,
    // A might be shown before B is chosen.
    RecoveryTest::StoreGate gate(*m_store);
    model->setSelection(a.id);
    EXPECT_FALSE(model->preview().has_value());
    EXPECT_FALSE(model->canRestore());
    model->setSelection(b.id);
    gate.release();
    // Both reads queue on the store in order, so A's result has come and gone once B's is shown.
    ASSERT_TRUE(settle(*model));

    // A's result arrived after its selection had been replaced, so it must be dropped and never
    // shown, even briefly.
    EXPECT_EQ(shown, QStringList{u"B."_s});
}

TEST_F(EarlierVersionsModelTest, DaysAreTitledTodayYesterdayOrByDate)
{
    // These two are two minutes apart but on either side of midnight, so they belong to different
    // days: grouping goes by calendar day, not by hours passed.
    const ScreenplayVersion justAfterMidnight = keep(u"1"_s, utc("2026-03-02T00:01:00Z"));
    const ScreenplayVersion justBefore = keep(u"2"_s, utc("2026-03-01T23:59:00Z"));
    const ScreenplayVersion sameTimeA = keep(u"3"_s, utc("2026-02-26T08:00:00Z"));
    const ScreenplayVersion sameTimeB = keep(u"4"_s, utc("2026-02-26T08:00:00Z"));
    auto model = open();
    ASSERT_TRUE(settle(*model));

    const QList<EarlierVersionsModel::Day> days = model->days(RecoveryTest::utcCalendar(), utc("2026-03-02T09:00:00Z"));

    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].title, u"Today"_s);
    // A day is identified by its start, here midnight UTC, and not by the time of a version in it.
    EXPECT_EQ(days[0].id, utc("2026-03-02T00:00:00Z"));
    EXPECT_EQ(days[1].title, u"Yesterday"_s);
    EXPECT_EQ(days[2].title, u"Thursday, February 26"_s);
    EXPECT_EQ(days[0].versions, QList<ScreenplayVersion>{justAfterMidnight});
    EXPECT_EQ(days[1].versions, QList<ScreenplayVersion>{justBefore});
    // Versions with the same time are ordered by id, greater first, so the list keeps one order
    // across reads. Which of the two ids is greater is not known beforehand, so it is worked out
    // here.
    const QString greater = std::max(sameTimeA.id, sameTimeB.id);
    EXPECT_EQ(days[2].versions.first().id, greater);
}

TEST_F(EarlierVersionsModelTest, RestoringKeepsUnsavedWorkFirstAndUndoBringsItBack)
{
    keep(u"Earlier."_s, utc("2026-03-01T10:00:00Z"));
    // Unsaved work is the reason for a BeforeRestoring version: the text about to be replaced
    // exists nowhere else.
    m_document->edited = true;
    auto model = open();
    ASSERT_TRUE(settle(*model));

    model->restoreSelected();
    // The version kept before restoring is written from the queue, so it can be counted after this
    // flush.
    m_store->flush();

    EXPECT_EQ(m_document->model().elements[1].text(), u"Earlier."_s);
    EXPECT_EQ(m_document->model().id, u"doc-1"_s);
    EXPECT_EQ(m_document->restores, QStringList{u"Restore Version"_s});
    EXPECT_EQ(m_document->earlierVersionsClosed, 1);
    EXPECT_EQ(m_document->windowsShown, 1);
    const QList<ScreenplayVersion> versions = m_store->versions(u"doc-1"_s);
    // The restored version stays in the list beside the new one; restoring does not use it up.
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(versions[0].kind, ScreenplayVersion::Kind::BeforeRestoring);
    EXPECT_EQ(versions[0].createdAt, utc("2026-03-02T09:00:00Z"));
    EXPECT_EQ(versions[0].fileName, u"Night Shift.qwg"_s);
    EXPECT_EQ(m_document->undo(), u"Restore Version"_s);
    EXPECT_EQ(m_document->model().elements[1].text(), u"Now."_s);
}

TEST_F(EarlierVersionsModelTest, RestoringTheSameSavedContentKeepsNoBeforeVersion)
{
    keep(u"Earlier."_s, utc("2026-03-01T10:00:00Z"));
    // The first model serves to read the stored content back, so that the document can be made
    // from exactly what the second model will offer to restore.
    auto probe = open();
    ASSERT_TRUE(settle(*probe));
    m_document = std::make_shared<FakeDocument>(*probe->preview());
    auto model = open();
    ASSERT_TRUE(settle(*model));

    model->restoreSelected();
    m_store->flush();

    EXPECT_EQ(m_store->versions(u"doc-1"_s).size(), 1);
    // With the same content there is nothing to replace: no undo step is made, yet the window
    // closes as after a real restore.
    EXPECT_TRUE(m_document->restores.isEmpty());
    EXPECT_EQ(m_document->earlierVersionsClosed, 1);
}

TEST_F(EarlierVersionsModelTest, OpeningACopyGivesANewUntitledScriptAndLeavesTheScript)
{
    QuirewellDocumentModel withLineage = script(u"doc-1"_s, u"Earlier."_s);
    // An empty lineage still counts as having one, so the check below can tell that the copy has
    // dropped it.
    withLineage.lineage = QList<QuirewellLineageEntry>{};
    m_store->record(withLineage, ScreenplayVersion::Kind::Saved, u"Night Shift"_s, {}, utc("2026-03-01T14:05:00Z"));
    auto model = open();
    ASSERT_TRUE(settle(*model));

    model->openSelectedAsCopy();

    ASSERT_EQ(m_opening->untitled.size(), 1);
    const QuirewellDocumentModel copy = m_opening->untitled[0]->model();
    // The copy gets a fresh id of 36 lowercase hex digits and dashes, so it does not share the
    // versions of "doc-1".
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f-]{36}$"_s).match(copy.id).hasMatch()) << copy.id.toStdString();
    EXPECT_FALSE(copy.lineage.has_value());
    EXPECT_EQ(copy.elements[1].text(), u"Earlier."_s);
    // Qt may put a narrow no-break space before AM or PM, depending on its locale data, so it is
    // turned into a plain space first. The name joins the script's title and the version's time:
    // 14:05 becomes 2:05 PM.
    EXPECT_EQ(m_opening->untitled[0]->displayName().replace(QChar(0x202F), u' '),
              u"Night Shift (Mar 1, 2026, 2:05 PM)"_s);
    EXPECT_EQ(m_document->model().elements[1].text(), u"Now."_s);
    EXPECT_EQ(m_document->earlierVersionsClosed, 0);
}

TEST_F(EarlierVersionsModelTest, AFrozenScriptOnlyCopiesAndAClosedOneDoesNothing)
{
    keep(u"Earlier."_s, utc("2026-03-01T10:00:00Z"));
    m_document->editable = false;
    auto model = open();
    ASSERT_TRUE(settle(*model));

    EXPECT_FALSE(model->canRestore());
    EXPECT_TRUE(model->canOpenCopy());
    // Calling restore directly must be refused too, not just shown as unavailable.
    model->restoreSelected();
    EXPECT_TRUE(m_document->restores.isEmpty());

    // The version is still selected and previewed in the model, but once the script is gone,
    // opening a copy does nothing either.
    m_document.reset();
    EXPECT_FALSE(model->canOpenCopy());
    model->openSelectedAsCopy();
    EXPECT_TRUE(m_opening->untitled.isEmpty());
}
