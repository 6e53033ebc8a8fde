// Document edits of the title page and the Script Assist settings: no-op tests, one undo step per edit,
// shared scripts without undo, and the size limit of a shared script's image.
#include "support/DocumentTestSupport.h"
#include "support/SharedStorageSupport.h"

#include <QSignalSpy>
#include <QUndoStack>

namespace {

class DocumentTitlePageTest : public DocumentTest {
protected:
    // Writes the script to a file and opens it, so each test starts unedited and with an empty
    // undo stack.
    ScreenplayDocument* opened()
    {
        // A title page that holds no text field yet.
        QuirewellDocumentModel model = script({u"INT. HALL - DAY"_s});
        model.titlePage = JSONObject{{u"styles"_s, JSONObject()}};
        return open(writeScript(u"Title.qwg"_s, model));
    }

    // Reads the raw JSON, so a missing key can be told from an empty string: a field set to ""
    // gives "", while a missing one, or one that isn't text, gives "<absent>".
    static QString member(const ScreenplayDocument* document, const QString& key)
    {
        const JSONObject* object = document->model().titlePage.as<JSONObject>();
        // Kept in a named variable because text points into it; a temporary would be gone before
        // the text is returned.
        const JSONValue value = object ? object->value(key) : JSONValue();
        const QString* text = value.as<QString>();
        return text ? *text : u"<absent>"_s;
    }
};

TEST_F(DocumentTitlePageTest, EmptyValueForAnAbsentFieldIsOneEditAndThenNone)
{
    ScreenplayDocument* document = opened();
    ASSERT_FALSE(document->model().titlePageFields().contains(u"credit"_s));
    QSignalSpy changed(document, &ScreenplayDocument::contentChanged);

    // An absent field and an empty one are different states. The first call adds the key and so
    // counts as an edit; the second finds the same empty value and is dropped, with no undo step
    // and no signal.
    document->titlePage().updateField(u"credit"_s, QString());
    EXPECT_EQ(document->undoStack()->count(), 1);
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(changed.count(), 1);

    document->titlePage().updateField(u"credit"_s, QString());
    EXPECT_EQ(document->undoStack()->count(), 1);
    EXPECT_EQ(changed.count(), 1);

    document->undoStack()->undo();
    // Undo takes the key away again and doesn't leave an empty string behind, so the title page is
    // back to what the file holds.
    EXPECT_FALSE(document->model().titlePageFields().contains(u"credit"_s));
    EXPECT_FALSE(document->isEdited());
}

TEST_F(DocumentTitlePageTest, TwoFieldEditsUndoOneAtATimeAndRedoInOrder)
{
    ScreenplayDocument* document = opened();
    document->titlePage().updateField(u"title"_s, u"Night Shift"_s);
    m_clock->advance(5);
    document->titlePage().updateField(u"authors"_s, u"Ada Byrne"_s);
    // The edits must stay two separate steps, because the undo and redo checks below go through
    // them one at a time.
    ASSERT_EQ(document->undoStack()->count(), 2);
    // The document's title in meta follows the title field in the same edit.
    EXPECT_EQ(document->model().meta.title, u"Night Shift"_s);

    document->undoStack()->undo();
    EXPECT_EQ(member(document, u"title"_s), u"Night Shift"_s);
    EXPECT_EQ(member(document, u"authors"_s), u"<absent>"_s);
    document->undoStack()->undo();
    EXPECT_EQ(member(document, u"title"_s), u"<absent>"_s);
    EXPECT_FALSE(document->isEdited());

    document->undoStack()->redo();
    EXPECT_EQ(member(document, u"title"_s), u"Night Shift"_s);
    // The first redo brings back the older edit only. The authors field must stay absent until the
    // second.
    EXPECT_EQ(member(document, u"authors"_s), u"<absent>"_s);
    document->undoStack()->redo();
    EXPECT_EQ(member(document, u"authors"_s), u"Ada Byrne"_s);
}

TEST_F(DocumentTitlePageTest, SharedImageLimitIsExactAndARefusalChangesNothing)
{
    ScreenplayDocument* document = opened();
    auto fields = std::make_shared<FakeSharedFields>();
    shareEditable(*document, nullptr, fields);
    const QString prefix = u"data:image/png;base64,"_s;
    // The limit covers the whole data URL and not just the image data. The prefix has 22
    // characters, so 12,304,362 letters fill the string up to exactly 12,304,384.
    const QString atLimit = prefix + QString(ScriptTitlePage::imageSharedLimit - prefix.size(), u'A');
    // States the limit as a plain number, so a change to the constant shows up here and doesn't
    // pass unnoticed through the calculation above.
    ASSERT_EQ(atLimit.size(), 12'304'384);

    document->titlePage().updateImage(atLimit, u"logo.png"_s);
    EXPECT_EQ(member(document, u"imageName"_s), u"logo.png"_s);
    EXPECT_FALSE(document->notices().titlePageNotice());
    EXPECT_EQ(fields->changes, 1);
    EXPECT_EQ(document->undoStack()->count(), 0); // shared: no undo step

    const JSONValue before = document->model().titlePage;
    const QString updatedAt = document->model().updatedAt;
    // Time moves on, so a refused edit that still stamped the document would change updatedAt and
    // be caught.
    m_clock->advance(10);
    // One character more, 12,304,385, is refused. The model, its timestamp and the count of shared
    // changes must all stay as they were.
    document->titlePage().updateImage(atLimit + u'A', u"bigger.png"_s);
    EXPECT_EQ(document->notices().titlePageNotice(), std::optional(u"That image is too large for a shared script."_s));
    EXPECT_EQ(document->model().titlePage, before);
    EXPECT_EQ(document->model().updatedAt, updatedAt);
    EXPECT_EQ(fields->changes, 1);

    // Any image update that is not refused clears the notice, even one that changes nothing.
    document->titlePage().updateImage(atLimit, u"logo.png"_s);
    EXPECT_FALSE(document->notices().titlePageNotice());
    EXPECT_EQ(fields->changes, 1);
}

TEST_F(DocumentTitlePageTest, LargeImageOfAScriptOnThisComputerIsAccepted)
{
    ScreenplayDocument* document = opened();
    // With the prefix this is 12,304,422 characters, 38 over the shared limit. The script isn't
    // shared, so the limit doesn't apply.
    const QString large = u"data:image/png;base64,"_s + QString(12'304'400, u'A');
    document->titlePage().updateImage(large, u"poster.png"_s);
    EXPECT_EQ(member(document, u"imageName"_s), u"poster.png"_s);
    EXPECT_EQ(document->undoStack()->count(), 1);
}

TEST_F(DocumentTitlePageTest, EditsThatChangeNothingAreDropped)
{
    ScreenplayDocument* document = opened();
    // No image to remove; a frame that clamps to the current one; the default style.
    document->titlePage().updateImage(std::nullopt, std::nullopt);
    NativeTitlePageImageLayout offPage = document->model().titlePageImageLayout();
    // The vertical position refers to the middle of the image, so the top edge of the page is
    // reached at half its height: an image 100 high clamps to y = 50, which is the frame that
    // atTop builds.
    offPage.y = -500; // clamps to the top edge
    NativeTitlePageImageLayout atTop = document->model().titlePageImageLayout();
    atTop.y = atTop.height / 2;
    document->titlePage().updateImageLayout(atTop);
    // Only the move to the top counts. Removing an image that isn't there added no step.
    ASSERT_EQ(document->undoStack()->count(), 1);
    // Comes after atTop is stored, because only then does the clamped frame equal the current one.
    // It shows that the comparison is made after clamping and not on the raw -500.
    document->titlePage().updateImageLayout(offPage);
    // Writes back the style just read. The file holds no style for this field, so this is its
    // default, and setting it again must not count as an edit.
    document->titlePage().updateStyle(u"contact"_s, document->model().titlePageStyle(u"contact"_s));
    EXPECT_EQ(document->undoStack()->count(), 1);

    NativeTitlePageStyle italic = document->model().titlePageStyle(u"contact"_s);
    italic.italic = true;
    document->titlePage().updateStyle(u"contact"_s, italic);
    EXPECT_EQ(document->undoStack()->count(), 2);
    EXPECT_EQ(document->model().titlePageStyle(u"contact"_s), italic);
    // Changing one field's style leaves the others at their defaults.
    EXPECT_TRUE(document->model().titlePageStyle(u"title"_s).underline);
}

TEST_F(DocumentTitlePageTest, ScriptAssistDefaultsStoreNothingAndOtherSettingsUndo)
{
    ScreenplayDocument* document = opened();
    ASSERT_FALSE(document->model().scriptAssist);
    // Settings equal to the defaults count as no settings at all, so the model stays without them
    // and the script stays unedited.
    document->settings().updateScriptAssist(ScriptAssistSettings::defaults());
    EXPECT_FALSE(document->model().scriptAssist);
    EXPECT_EQ(document->undoStack()->count(), 0);
    EXPECT_FALSE(document->isEdited());

    ScriptAssistSettings settings = ScriptAssistSettings::defaults();
    settings.showWindow = false;
    document->settings().updateScriptAssist(settings);
    ASSERT_TRUE(document->model().scriptAssist);
    EXPECT_EQ(*document->model().scriptAssist, settings);
    // The same settings a second time add no step, so a single undo below is enough to get back to
    // the start.
    document->settings().updateScriptAssist(settings);
    EXPECT_EQ(document->undoStack()->count(), 1);

    document->undoStack()->undo();
    EXPECT_FALSE(document->model().scriptAssist); // absent again, not the defaults
    document->undoStack()->redo();
    EXPECT_EQ(document->model().scriptAssist, settings);
}

TEST_F(DocumentTitlePageTest, SharedScriptEditsChangeTheModelWithoutUndo)
{
    ScreenplayDocument* document = opened();
    auto fields = std::make_shared<FakeSharedFields>();
    shareEditable(*document, nullptr, fields);
    // Moves the clock so that the timestamp check below can pass only if the shared edits stamped
    // the model themselves.
    m_clock->advance(30);

    document->titlePage().updateField(u"title"_s, u"Shared"_s);
    NativeTitlePageStyle style = document->model().titlePageStyle(u"title"_s);
    // Bold has to be on by default for this to be a real change, and the total of three changes
    // below confirms that it is.
    style.bold = false;
    document->titlePage().updateStyle(u"title"_s, style);
    ScriptAssistSettings settings = ScriptAssistSettings::defaults();
    settings.characterMatching = false;
    document->settings().updateScriptAssist(settings);

    EXPECT_EQ(document->undoStack()->count(), 0);
    // One change each for the field, the style and the settings: all three reach the shared
    // fields, though none adds an undo step.
    EXPECT_EQ(fields->changes, 3);
    EXPECT_EQ(member(document, u"title"_s), u"Shared"_s);
    EXPECT_EQ(document->model().updatedAt, scriptTimestamp(m_clock->now()));
    EXPECT_EQ(document->model().app, u"quirewell"_s);
}

// A shared script is named after its title, as the other writers see it: the writer's own edit of the
// title renames its window at once; an emptied title keeps the name.
TEST_F(DocumentTitlePageTest, ASharedScriptTakesTheTitleTheWriterTypesAsItsName)
{
    ScreenplayDocument* document = opened();
    // The fake fields aren't kept, since this test looks only at the document's name and signal.
    shareEditable(*document, nullptr, std::make_shared<FakeSharedFields>());
    QSignalSpy changed(document, &ScreenplayDocument::changed);

    document->titlePage().updateField(u"title"_s, u"Night Shift"_s);
    EXPECT_EQ(document->displayName(), u"Night Shift"_s);
    // At least one signal is enough for a window to pick up the new name; the exact number isn't
    // part of the rule.
    EXPECT_GE(changed.count(), 1);

    document->titlePage().updateField(u"title"_s, QString());
    EXPECT_EQ(document->displayName(), u"Night Shift"_s);
}

} // namespace
