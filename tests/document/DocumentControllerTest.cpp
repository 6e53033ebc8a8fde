// The controller's untitled documents and the recovery recorder each document makes.
#include "support/DocumentTestSupport.h"

namespace {

class DocumentControllerTest : public DocumentTest {};

TEST_F(DocumentControllerTest, UntitledCopyOpensEditedWithItsNameAndTheScriptAsGiven)
{
    const QuirewellDocumentModel version = script({u"From an earlier version."_s});

    ScreenplayDocument* document = controller().openUntitled(version, u"Harbour (earlier version)"_s);

    EXPECT_EQ(document->model(), version);
    EXPECT_TRUE(document->isEdited());
    EXPECT_TRUE(document->filePath().isEmpty());
    EXPECT_EQ(document->displayName(), u"Harbour (earlier version)"_s);
    EXPECT_EQ(document->fileType(), u"Quirewell Screenplay"_s);
    EXPECT_EQ(document->windows().main().size(), 1);
    EXPECT_EQ(document->undoStack()->count(), 0);
    EXPECT_EQ(controller().documents(), QList<ScreenplayDocument*>{document});
}

TEST_F(DocumentControllerTest, RecoveryRecorderCopiesOnlyAnEditedScript)
{
    const QString file = writeScript(u"Recovered.qwg"_s, script({u"x"_s}));
    ScreenplayDocument* document = open(file);
    document->replaceElements(elements({u"Typed."_s}));
    ASSERT_TRUE(m_recovery->snapshot);
    EXPECT_EQ(m_recovery->quietDelay, 2.0);
    EXPECT_EQ(m_recovery->longestDelay, 5.0);

    const std::optional<ScreenplayRecoverySnapshot> edited = m_recovery->snapshot();
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->model, document->model());
    EXPECT_EQ(edited->title, u"Recovered"_s);
    EXPECT_EQ(edited->filePath, file);

    document->undoStack()->undo();
    EXPECT_FALSE(m_recovery->snapshot());
    await(controller().closeDocument(document));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_recovery->snapshot());
}

} // namespace
