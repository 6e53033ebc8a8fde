// Identity: which script ids are replaced, by what, what moves with them and when the file learns of it.
#include "support/DocumentTestSupport.h"

#include "model/NativeDocumentIdentity.h"
#include "model/NativeDocumentLineage.h"

#include <QCoreApplication>
#include <QFile>

namespace {

using Resolution = NativeDocumentLineage::Resolution;

// A random UUID in its standard form: the third group begins with 4 and the fourth with a digit
// from 8 to b. In lower case it counts as random already and is kept even when a change is forced;
// in upper case it is replaced.
const QString kLowerUUID = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;
// The id that the adopt answers carry, distinct from the ids the scripts start with, so an adopted
// id can't be mistaken for a fresh one.
const QString kCloudUUID = u"6c0a1b2e-3f4d-4a5b-9c8d-7e6f5a4b3c2d"_s;

class DocumentIdentityTest : public DocumentTest {
protected:
    DocumentIdentityTest()
    {
        // The fixture's controller is made on first use, so the lookup and the moves are in place for it.
        m_identity = {m_lineage, m_moves, m_moves};
    }

    // Writes a script with the given id and a lineage of a=1 and b=2, then opens it. Opening
    // consults the lineage lookup too, so the fake's answer at that moment decides whether the id
    // survives until the test's own call.
    ScreenplayDocument* openScript(const QString& name, const QString& id)
    {
        QuirewellDocumentModel model = script({u"INT. VAULT - NIGHT"_s, u"Dust."_s});
        model.id = id;
        model.lineage = lineageEntries({{"a", 1}, {"b", 2}});
        return open(writeScript(name, model));
    }

    // Reads the disk and not the open document, which tells a replaced id from a saved one. An
    // unreadable file gives an empty string, which equals none of the ids used here.
    QString idInFile(const QString& filePath)
    {
        auto model = readBack(filePath);
        return model ? model->id : QString();
    }

    // Lets every turn of the event loop queued so far run, and the saves they start reach the disk.
    void settle()
    {
        // The order matters: the first pass starts the saves that were put off to a later turn,
        // the flush waits for their writing, and the second pass delivers what they report back to
        // this thread.
        QCoreApplication::processEvents();
        m_saveQueue->flush();
        QCoreApplication::processEvents();
    }

    std::shared_ptr<FakeLineage> m_lineage = std::make_shared<FakeLineage>();
    // One log serves as both receivers of moves, the history and the listening positions, and
    // keeps a separate list for each.
    std::shared_ptr<MoveLog> m_moves = std::make_shared<MoveLog>();
};

TEST_F(DocumentIdentityTest, ReplacesOnlyWhatTheLineageAndTheDocumentAllow)
{
    enum class NewID {
        Same,
        Fresh,
        Cloud
    };
    // Where the script stands decides whether an unforced fresh id is allowed and whether the file
    // is rewritten afterwards.
    enum class Where {
        UneditedFile,
        EditedFile,
        Untitled
    };
    // One row of the decision: the id and place at the start, the lookup's answer and the force
    // flag, then the kind of id expected and whether the file gets it without a save by the
    // writer.
    struct Case {
        const char* name;
        QString id;
        Where where;
        Resolution answer;
        bool force;
        NewID expected;
        bool savedNextTurn;
    };
    // Overlaps the document's own lineage in "b" on purpose, so the merge has to choose between 2
    // and 9.
    const Resolution adopt = Resolution::adopt(kCloudUUID, lineageEntries({{"b", 9}, {"c", 3}}));
    // As the rows show, a random id stays even when forced, and keep wins over force. Fresh needs
    // an unedited file or force, while adopt also replaces the id of an edited script without
    // force. A file is rewritten only for an unedited script whose id changed.
    const QList<Case> cases = {
        {"lower-case uuid", kLowerUUID, Where::UneditedFile, Resolution::fresh(), true, NewID::Same, false},
        {"prefixed uuid", u"quirewell-"_s + kLowerUUID, Where::UneditedFile, Resolution::fresh(), true, NewID::Same,
         false},
        {"upper-case uuid, fresh", kLowerUUID.toUpper(), Where::UneditedFile, Resolution::fresh(), false, NewID::Fresh,
         true},
        {"hand-made id, fresh", u"my-script"_s, Where::UneditedFile, Resolution::fresh(), false, NewID::Fresh, true},
        {"keep", u"my-script"_s, Where::UneditedFile, Resolution::keep(), false, NewID::Same, false},
        {"keep, forced", u"my-script"_s, Where::EditedFile, Resolution::keep(), true, NewID::Same, false},
        {"fresh, edited", u"my-script"_s, Where::EditedFile, Resolution::fresh(), false, NewID::Same, false},
        {"fresh, edited, forced", u"my-script"_s, Where::EditedFile, Resolution::fresh(), true, NewID::Fresh, false},
        {"fresh, untitled", u"my-script"_s, Where::Untitled, Resolution::fresh(), false, NewID::Same, false},
        {"fresh, untitled, forced", u"my-script"_s, Where::Untitled, Resolution::fresh(), true, NewID::Fresh, false},
        {"adopt, edited", u"my-script"_s, Where::EditedFile, adopt, false, NewID::Cloud, false},
        {"adopt, unedited file", u"my-script"_s, Where::UneditedFile, adopt, false, NewID::Cloud, true},
    };

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening asks the lookup as well. With any other answer left from the previous row, the
        // id could be replaced before the call under test.
        m_lineage->answer = Resolution::keep();
        const QString file = path(u"Script %1.qwg"_s.arg(++n));
        ScreenplayDocument* document = nullptr;
        if (c.where == Where::Untitled) {
            QuirewellDocumentModel model = script({u"x"_s});
            model.id = c.id;
            model.lineage = lineageEntries({{"a", 1}, {"b", 2}});
            document = untitled(model);
        } else {
            // Takes the part after the last slash, such as "Script 3.qwg", because openScript adds
            // the test's folder itself.
            document = openScript(file.section(u'/', -1), c.id);
        }
        ASSERT_NE(document, nullptr);
        if (c.where == Where::EditedFile)
            document->replaceElements(elements({u"INT. VAULT - NIGHT"_s, u"Dust settles."_s}));
        const bool editedBefore = document->isEdited();
        // Opening may already have logged moves; with the logs emptied, what they hold later comes
        // from the call below.
        m_versions->moves.clear();
        m_moves->history.clear();
        m_moves->listen.clear();
        m_lineage->answer = c.answer;

        const bool replaced = document->identity().adoptRandomIdentityIfNeeded(c.force);
        const QString newID = document->model().id;

        EXPECT_EQ(replaced, c.expected != NewID::Same);
        EXPECT_EQ(document->isEdited(), editedBefore) << "the edited mark is never touched";
        switch (c.expected) {
        case NewID::Same:
            EXPECT_EQ(newID, c.id);
            EXPECT_EQ(document->model().lineage, lineageEntries({{"a", 1}, {"b", 2}}));
            EXPECT_TRUE(m_versions->moves.isEmpty());
            EXPECT_TRUE(m_moves->history.isEmpty());
            EXPECT_TRUE(m_moves->listen.isEmpty());
            break;
        case NewID::Fresh:
            EXPECT_NE(newID, c.id);
            // 32 hexadecimal digits and four hyphens.
            EXPECT_EQ(newID.size(), 36);
            EXPECT_TRUE(newID == newID.toLower() && NativeDocumentIdentity::isRandom(newID)) << newID.toStdString();
            EXPECT_EQ(document->model().lineage, lineageEntries({{"a", 1}, {"b", 2}}))
                << "a fresh id keeps the lineage";
            break;
        case NewID::Cloud:
            EXPECT_EQ(newID, kCloudUUID);
            // The document's a=1 and b=2 stay, the adopted b=9 is dropped, and c=3 is added
            // because the script had no entry for it.
            EXPECT_EQ(document->model().lineage, lineageEntries({{"a", 1}, {"b", 2}, {"c", 3}}))
                << "the script's first";
            break;
        }
        if (c.expected != NewID::Same) {
            // Versions, history and listening positions must each be moved exactly once from the
            // old id to the new one, or what was stored under the old id would be left behind.
            const QList<std::pair<QString, QString>> moved{{c.id, newID}};
            EXPECT_EQ(m_versions->moves, moved);
            EXPECT_EQ(m_moves->history, moved);
            EXPECT_EQ(m_moves->listen, moved);
            EXPECT_FALSE(document->identity().adoptRandomIdentityIfNeeded(true))
                << "a random id is never replaced again";
        }

        // The file learns of the new id on a later turn, and only when the script was unedited.
        if (c.where != Where::Untitled) {
            EXPECT_EQ(idInFile(file), c.id) << "nothing is written during the call";
        }
        settle();
        if (c.where != Where::Untitled) {
            // An edited script keeps the old id in its file even after the queue is flushed,
            // although the document already carries the new one.
            EXPECT_EQ(idInFile(file), c.savedNextTurn ? newID : c.id);
        }
        if (c.savedNextTurn) {
            // The lineage travels in the same save as the id, so after an adoption the file also
            // holds the added c=3.
            EXPECT_EQ(readBack(file)->lineage, document->model().lineage);
            EXPECT_FALSE(document->isEdited());
        }
        document->close();
    }
}

TEST_F(DocumentIdentityTest, OpeningAScriptFileAsksOnceAndCopiesOfOneFileGetTwoIds)
{
    // Set before the files are opened, unlike in the table above, so here the replacement is made
    // by opening itself.
    m_lineage->answer = Resolution::fresh();
    QuirewellDocumentModel model = script({u"INT. VAULT - NIGHT"_s});
    model.id = u"copied-by-hand"_s;
    const QString first = writeScript(u"First.qwg"_s, model);
    const QString second = writeScript(u"Second.qwg"_s, model);

    ScreenplayDocument* one = open(first);
    ScreenplayDocument* two = open(second);
    settle();

    ASSERT_TRUE(one && two);
    // One question for each file, both with the same copied id. The first answer is not reused for
    // the second file, which is how the copies come to differ.
    EXPECT_EQ(m_lineage->asked, (QStringList{u"copied-by-hand"_s, u"copied-by-hand"_s}));
    EXPECT_TRUE(NativeDocumentIdentity::isRandom(one->model().id));
    EXPECT_NE(one->model().id, two->model().id);
    EXPECT_EQ(idInFile(first), one->model().id);
    EXPECT_EQ(idInFile(second), two->model().id);
}

TEST_F(DocumentIdentityTest, AnEditBeforeTheNextTurnKeepsTheFileAsTheWriterLeftIt)
{
    ScreenplayDocument* document = openScript(u"Edited Soon.qwg"_s, u"my-script"_s);
    ASSERT_NE(document, nullptr);
    m_lineage->answer = Resolution::fresh();

    // The new id is in place now, but its save waits for a later turn. The edit that follows gets
    // in before that turn, and settle then runs the waiting work against an edited script.
    ASSERT_TRUE(document->identity().adoptRandomIdentityIfNeeded(false));
    document->replaceElements(elements({u"INT. VAULT - NIGHT"_s, u"Typed before the save."_s}));
    settle();

    EXPECT_EQ(idInFile(path(u"Edited Soon.qwg"_s)), u"my-script"_s) << "an edited script waits for the writer's save";
    EXPECT_TRUE(document->isEdited());
}

} // namespace
