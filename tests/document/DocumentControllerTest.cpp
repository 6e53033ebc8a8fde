// The controller's untitled documents, the recovery recorder each document makes, and one file to one open
// script.
#include "support/DocumentTestSupport.h"

namespace {

class DocumentControllerTest : public DocumentTest {};

TEST_F(DocumentControllerTest, UntitledCopyOpensEditedWithItsNameAndTheScriptAsGiven)
{
    const QuirewellDocumentModel version = script({u"From an earlier version."_s});

    ScreenplayDocument* document = controller().openUntitled(version, u"Harbour (earlier version)"_s);

    // Whole models are compared, so the id and the dates must come through unchanged too.
    EXPECT_EQ(document->model(), version);
    // Edited with an empty undo stack: no file holds this script yet, so undoing cannot make it
    // saved.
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

    // The recorder keeps a function, not a copy, so the snapshot shows the script as it is at the
    // moment of the call and is empty when there is nothing unsaved.
    const std::optional<ScreenplayRecoverySnapshot> edited = m_recovery->snapshot();
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->model, document->model());
    EXPECT_EQ(edited->title, u"Recovered"_s);
    EXPECT_EQ(edited->filePath, file);

    document->undoStack()->undo();
    EXPECT_FALSE(m_recovery->snapshot());
    await(controller().closeDocument(document));
    // Runs the deletion that closing may have left queued. The recorder can outlive its document,
    // and its function must then return nothing instead of reaching into a destroyed object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_recovery->snapshot());
}

TEST_F(DocumentControllerTest, NoSaveWritesOverTheFileOfAnotherOpenScript)
{
    // One script opened from its file, one made untitled: the controller's two ways of making a document.
    const QString kept = writeScript(u"Kept.qwg"_s, script({u"Kept as it is."_s}));
    // Read before any script opens the file, so the later comparison shows that the refused save
    // left the bytes as they were.
    const QByteArray keptBytes = [&kept] {
        QFile file(kept);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ScreenplayDocument* opened = open(kept);
    ScreenplayDocument* untitled = controller().openUntitled(script({u"Typed elsewhere."_s}), u"Other"_s);
    const QString own = path(u"Own.qwg"_s);

    auto refused =
        await(untitled->save(kept, ScreenplayDocument::nativeTypeName(), ScreenplayDocument::SaveOperation::SaveAs));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ScreenplayDocumentError::Kind::OpenElsewhere);
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), keptBytes);
    EXPECT_TRUE(untitled->filePath().isEmpty());

    // This save makes Own.qwg the untitled script's file, which sets up the same clash the other
    // way round.
    ASSERT_TRUE(
        await(untitled->save(own, ScreenplayDocument::nativeTypeName(), ScreenplayDocument::SaveOperation::SaveAs)));
    // SaveTo is refused like SaveAs: the rule depends on who has the target open, not on the kind
    // of save.
    auto refusedBack =
        await(opened->save(own, ScreenplayDocument::nativeTypeName(), ScreenplayDocument::SaveOperation::SaveTo));
    ASSERT_FALSE(refusedBack);
    EXPECT_EQ(refusedBack.error().kind, ScreenplayDocumentError::Kind::OpenElsewhere);
    // A script's own file is its own to write.
    EXPECT_TRUE(await(opened->save(kept, opened->fileType(), ScreenplayDocument::SaveOperation::Save)));
}

} // namespace
