// A document whose script is kept in the cloud: its close and the application's quit seal it, a model from
// the cloud is a change told like any other, a script back on this computer is watched again, and its id
// stays the cloud's.
#include "support/DocumentTestSupport.h"

#include "FakeCloudBinding.h"
#include "cloud/sync/CloudScriptStorage.h"
#include "document/ScriptChange.h"
#include "document/ScriptFileWatch.h"
#include "document/ScriptMove.h"

#include <QCoreApplication>

#include <functional>
#include <vector>

namespace {

using Answer = ScreenplayDocumentPrompts::SaveAnswer;
using Origin = ScriptChange::Origin;
using Part = ScriptChange::Part;

QStringList textsOf(const ScreenplayElementList& elements)
{
    QStringList texts;
    for (const ScreenplayElement& element : elements)
        texts.append(element.text());
    return texts;
}

class CloudScriptDocumentTest : public DocumentTest {};

TEST_F(CloudScriptDocumentTest, ACloseSealsBeforeTheSaveQuestionAndDetaches)
{
    ScreenplayDocument* document = untitled(script({u"x"_s}));
    auto cloud = std::make_shared<FakeCloudBinding>();
    CloudScriptStorage::moveIn(*document, cloud);
    document->replaceElements(elements({u"Typed."_s}));
    int questionsWhenSealed = -1;
    cloud->onSeal = [&] {
        if (questionsWhenSealed < 0)
            questionsWhenSealed = m_prompts->saveQuestions;
    };
    m_prompts->saveAnswer = Answer::DontSave;

    EXPECT_TRUE(await(controller().closeDocument(document)));

    EXPECT_EQ(questionsWhenSealed, 0);
    EXPECT_EQ(m_prompts->saveQuestions, 1);
    // The seal failed, so the script stayed edited: sealed again as its session ended, then let go.
    EXPECT_EQ(cloud->calls, (QStringList{u"submit"_s, u"submit"_s}));
    EXPECT_EQ(cloud->host(), nullptr);
}

TEST_F(CloudScriptDocumentTest, QuittingSealsCloudScriptsAndKeepsUnsavedWorkAsAVersion)
{
    ScreenplayDocument* edited = open(writeScript(u"Edited.qwg"_s, script({u"x"_s})));
    ScreenplayDocument* cloudScript = open(writeScript(u"Calm.qwg"_s, script({u"x"_s})));
    auto cloud = std::make_shared<FakeCloudBinding>();
    cloud->sealSucceeds = true;
    CloudScriptStorage::moveIn(*cloudScript, cloud);
    cloudScript->replaceElements(elements({u"Typed in the cloud."_s}));
    edited->replaceElements(elements({u"Typed before quitting."_s}));

    controller().sealAllCloudChanges();
    EXPECT_EQ(cloud->calls, QStringList{u"submit"_s});
    EXPECT_FALSE(cloudScript->isEdited());
    m_recovery->calls.clear();
    controller().endAllSessions();

    const auto unsaved = versionsOf(ScreenplayVersionKind::ClosedWithoutSaving);
    ASSERT_EQ(unsaved.size(), 1);
    EXPECT_EQ(unsaved[0].title, u"Edited"_s);
    EXPECT_EQ(unsaved[0].filePath, edited->filePath());
    EXPECT_EQ(m_recovery->calls, (QStringList{u"discard"_s, u"discard"_s}));
    EXPECT_EQ(controller().documents().size(), 2);
}

// A model from the cloud is put in place as a whole model is: the change told holds only the parts that
// differ, and says it came from the cloud.
TEST_F(CloudScriptDocumentTest, AModelFromTheCloudTellsOnlyThePartsThatDifferAndWhereItCameFrom)
{
    ScreenplayDocument* document =
        open(writeScript(u"Change.qwg"_s, script({u"INT. HALL - DAY"_s, u"Quiet."_s, u"Door."_s})));
    std::vector<ScriptChange> told;
    QObject::connect(document, &ScreenplayDocument::contentChanged, document,
                     [&](const ScriptChange& change) { told.push_back(change); });
    QuirewellDocumentModel next = document->model();
    next.elements[2].setText(u"Door shut."_s);
    ScreenplayScriptNote note;
    note.setTitle(u"Later"_s);
    next.notes = {note};
    const auto sync = std::make_shared<FakeCloudBinding>();
    CloudScriptStorage::moveIn(*document, sync);

    sync->host()->applyCloudModel(next);

    ASSERT_EQ(told.size(), 1u);
    const ScriptChange& change = told.back();
    EXPECT_EQ(change.origin, Origin::Cloud);
    EXPECT_EQ(change.parts, Part::Elements | Part::Notes);
    EXPECT_EQ(change.elements.prefix, 2);
    EXPECT_EQ(change.elements.suffix, 0);
    EXPECT_EQ(textsOf(change.elements.after), QStringList{u"Door shut."_s});
}

// A cloud script looks at no file of its own; back on this computer, its file is watched again.
TEST_F(CloudScriptDocumentTest, AScriptThatIsAFileOfItsOwnAgainIsWatchedAgain)
{
    const QStringList opened{u"INT. PIER - DAY"_s, u"Gulls."_s};
    const QuirewellDocumentModel theirs = script({u"INT. PIER - DAY"_s, u"Gulls."_s, u"A boat docks."_s});
    const FileRoundTrip trips[] = {
        {"in the cloud, then on this computer again",
         [](ScreenplayDocument& document) {
             document.setStorage(std::make_unique<CloudScriptStorage>(document.storageHost()));
         },
         [](ScreenplayDocument& document, const QString&) { document.setStorage(nullptr); }},
        {"a cloud script made the file again",
         [](ScreenplayDocument& document) {
             CloudScriptStorage::moveIn(document, std::make_shared<FakeCloudBinding>());
         },
         [](ScreenplayDocument& document, const QString& file) {
             document.moveStorage(ScriptMove::toFile(file, false));
         }},
    };
    for (const FileRoundTrip& trip : trips)
        expectTheFileWatchedAgain(trip, script(opened), theirs);
}

// A cloud script's id is the cloud's: whatever the lineage lookup answers, even when forced, it stays, and
// nothing kept under it moves.
TEST_F(CloudScriptDocumentTest, ACloudScriptKeepsItsIdWhateverTheLineageAnswers)
{
    using Resolution = NativeDocumentLineage::Resolution;
    auto lineage = std::make_shared<FakeLineage>();
    auto moves = std::make_shared<MoveLog>();
    m_identity = {lineage, moves, moves};
    const struct {
        const char* name;
        Resolution answer;
    } cases[] = {
        {"cloud, fresh, forced", Resolution::fresh()},
        {"cloud, adopt",
         Resolution::adopt(u"6c0a1b2e-3f4d-4a5b-9c8d-7e6f5a4b3c2d"_s, lineageEntries({{"b", 9}, {"c", 3}}))},
    };
    const auto idInFile = [](const QString& filePath) {
        auto model = readBack(filePath);
        return model ? model->id : QString();
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lineage->answer = Resolution::keep();
        QuirewellDocumentModel model = script({u"INT. VAULT - NIGHT"_s, u"Dust."_s});
        model.id = u"my-script"_s;
        model.lineage = lineageEntries({{"a", 1}, {"b", 2}});
        const QString file = writeScript(u"Script %1.qwg"_s.arg(++n), model);
        ScreenplayDocument* document = open(file);
        ASSERT_NE(document, nullptr);
        document->setStorage(std::make_unique<CloudScriptStorage>(document->storageHost()));
        const bool editedBefore = document->isEdited();
        m_versions->moves.clear();
        moves->history.clear();
        moves->listen.clear();
        lineage->answer = c.answer;

        const bool replaced = document->identity().adoptRandomIdentityIfNeeded(true);

        EXPECT_FALSE(replaced);
        EXPECT_EQ(document->isEdited(), editedBefore) << "the edited mark is never touched";
        EXPECT_EQ(document->model().id, u"my-script"_s);
        EXPECT_EQ(document->model().lineage, lineageEntries({{"a", 1}, {"b", 2}}));
        EXPECT_TRUE(m_versions->moves.isEmpty());
        EXPECT_TRUE(moves->history.isEmpty());
        EXPECT_TRUE(moves->listen.isEmpty());
        // Nor does the file learn of another id, then or on a later turn.
        EXPECT_EQ(idInFile(file), u"my-script"_s) << "nothing is written during the call";
        QCoreApplication::processEvents();
        m_saveQueue->flush();
        QCoreApplication::processEvents();
        EXPECT_EQ(idInFile(file), u"my-script"_s);
        document->close();
    }
}

} // namespace
