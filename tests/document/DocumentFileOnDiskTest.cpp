// The look at a script's file on disk as the script's storage changes: a file of its own is watched (again
// once the script is a file again), a shared script looks at none, and a question about the file ends with
// the storage that asked it. A cloud script's storage, which the cloud area makes, is tested beside it
// (tests/cloud/storage).
#include "support/DocumentTestSupport.h"

#include "document/ScriptFileWatch.h"
#include "shared_adapters/storage/SharedScriptStorage.h"

#include <functional>

namespace {

using DiskAnswer = ScreenplayDocumentPrompts::DiskAnswer;

class DocumentFileOnDiskTest : public DocumentTest {
protected:
    const QStringList m_opened{u"INT. PIER - DAY"_s, u"Gulls."_s};
    const QuirewellDocumentModel m_theirs = script({u"INT. PIER - DAY"_s, u"Gulls."_s, u"A boat docks."_s});
};

TEST_F(DocumentFileOnDiskTest, AScriptThatIsAFileOfItsOwnAgainIsWatchedAgain)
{
    const FileRoundTrip trips[] = {
        {"shared, then a file again",
         [](ScreenplayDocument& document) {
             SharedScriptStorage::moveIn(document, std::make_shared<FakeSharedWindow>());
         },
         [](ScreenplayDocument& document, const QString&) { document.setStorage(nullptr); }},
    };
    for (const FileRoundTrip& trip : trips)
        expectTheFileWatchedAgain(trip, script(m_opened), m_theirs);
}

TEST_F(DocumentFileOnDiskTest, AnAnswerToAQuestionOfAStorageSinceReplacedDoesNothing)
{
    const QString file = writeScript(u"Pier.qwg"_s, script(m_opened));
    ScreenplayDocument* document = open(file);
    ASSERT_TRUE(document);
    const QList<ScreenplayElement> mine = elements(m_opened + QStringList{u"Mara waits."_s});
    document->replaceElements(mine);
    m_prompts->holdDiskQuestion = true;
    changeElsewhere(file, m_theirs);
    document->fileWatch()->check();
    waitUntil([&] { return m_prompts->diskQuestions == 1; });

    // The script becomes shared while the writer reads the question, and they keep their version.
    SharedScriptStorage::moveIn(*document, std::make_shared<FakeSharedWindow>());
    m_prompts->answerDiskQuestion(DiskAnswer::KeepMine);
    waitUntil([&] { return m_prompts->diskAnswers == 1; });

    EXPECT_EQ(readBack(file)->elements, m_theirs.elements) << "nothing wrote over the other program's file";
    EXPECT_EQ(m_prompts->errors, QStringList{}) << "no save was tried, so none failed";
    EXPECT_EQ(document->model().elements, mine);
    EXPECT_EQ(m_prompts->diskQuestions, 1);
}

} // namespace
