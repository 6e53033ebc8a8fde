// The title-page editor over a real document: zoom, styling the field focused last, the image's data URL,
// selection, moves and resizes, and what the window shows.
#include "document/ScreenplayDocument.h"
#include "layout/TitlePageImageData.h"
#include "layout/TitlePageRuler.h"
#include "support/SharedStorageSupport.h"
#include "support/TestPaths.h"
#include "editor/ContinuousSpellChecking.h"
#include "editor/SpellCheckHighlighter.h"
#include "window/titlepage/InlineTitlePageField.h"
#include "window/titlepage/MovableTitlePageImage.h"
#include "window/titlepage/TitlePageEditorModel.h"
#include "textservices/SpellChecker.h"
#include "window/titlepage/TitlePageEditorView.h"
#include "window/titlepage/TitlePagePageView.h"
#include "window/titlepage/TitlePageRulerView.h"
#include "window/titlepage/TitlePageWindows.h"

#include <QApplication>
#include <QBuffer>
#include <QScopeGuard>
#include <QMouseEvent>
#include <QDir>
#include <QFileDialog>
#include <QScrollBar>
#include <QScrollArea>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The default size is twice as wide as it is high, and the corners stay transparent. The lettering
// scales with the picture: a height of 120 gives letters of 40 pixels.
QByteArray logoPng(QSize size = {240, 120})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(30, 90, 160));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), 20, 20);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(size.height() / 3);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, u"NIGHT OWL"_s);
    // Painting has to be finished before the image is encoded, and the painter would otherwise
    // stay active until the function returns.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Each test gets its own document with one scene and an empty title page, so expected values and
// undo counts start from a known state.
class TitlePageEditorTest : public ::testing::Test {
protected:
    TitlePageEditorTest()
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Night Owl"_s);
        model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. DINER - NIGHT"_s)};
        model.titlePage = JSONObject{{u"styles"_s, JSONObject()}}; // every field empty
        // Loading the model this way leaves the undo history empty. The tests that expect an exact
        // number of steps build on that.
        document.setInitialModel(model);
    }

    // The file is closed when the function returns, so its bytes are on disk before the caller
    // opens the path again.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Reads the stored JSON directly, past the editor. "<absent>" stands for a missing key, a
    // value that is not text or a title page that is not an object, which keeps a removed value
    // apart from an empty one.
    QString member(const QString& key) const
    {
        const JSONObject* object = document.model().titlePage.as<JSONObject>();
        const JSONValue value = object ? object->value(key) : JSONValue();
        const QString* text = value.as<QString>();
        return text ? *text : u"<absent>"_s;
    }

    QTemporaryDir folder;
    ScreenplayDocument document{ScreenplayDocumentServices{}};
    // American English from the system's dictionaries, with no learned words.
    std::shared_ptr<SpellChecker> checker =
        std::make_shared<SpellChecker>(u"en_US"_s, SpellChecker::systemDictionaryFolders(), QString());
};

// The buttons move the zoom by 10 and hold it between 75 and 200, and the page and the ruler
// follow the same value.
TEST_F(TitlePageEditorTest, ZoomButtonsAndSliderHoldTheRange)
{
    TitlePageEditorView view(document);
    TitlePageEditorModel& model = view.model();
    model.setZoom(80);
    // 80 less 10 would be 70, so the zoom stops at 75. The second click shows that it stays there.
    view.button(u"Zoom Out"_s)->click();
    EXPECT_DOUBLE_EQ(model.zoom().value(), 75);
    view.button(u"Zoom Out"_s)->click();
    EXPECT_DOUBLE_EQ(model.zoom().value(), 75);
    model.setZoom(195);
    view.button(u"Zoom In"_s)->click();
    EXPECT_DOUBLE_EQ(model.zoom().value(), 200);
    // The page is 612 by 792 points, so 200 percent makes it 1224 by 1584 pixels. The step from
    // 195 would have given 205 without the limit.
    EXPECT_EQ(view.page().size(), QSize(1224, 1584));
    EXPECT_DOUBLE_EQ(view.ruler().scale(), 2);

    model.setZoom(137.4); // as the slider reports a fractional value
    EXPECT_EQ(view.zoomLabel()->text(), u"137%"_s);
    view.button(u"Zoom In"_s)->click();
    // Only the label is rounded. The step is added to the exact value, so 137.4 becomes 147.4 and
    // not 147.
    EXPECT_DOUBLE_EQ(model.zoom().value(), 147.4);
}

// The toolbar has no field of its own: it shows and changes the style of the active field, which
// stays active when the focus goes to a button or to the paper.
TEST_F(TitlePageEditorTest, StylingButtonsFollowTheFieldFocusedLast)
{
    TitlePageEditorView view(document);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto checked = [&](const char* help) { return view.button(QString::fromLatin1(help))->isChecked(); };
    // The title is active from the start, before any field has been clicked, so the buttons have a
    // style to show at once.
    EXPECT_EQ(view.model().activeField(), u"title"_s);
    EXPECT_TRUE(checked("Bold"));
    EXPECT_TRUE(checked("Underline"));
    EXPECT_TRUE(checked("Align center"));

    // A click into "contact" makes it active before anything is typed.
    InlineTitlePageField* contact = view.page().field(u"contact"_s);
    // The click goes to the viewport, because that is the part of a text edit which receives mouse
    // events.
    QTest::mouseClick(contact->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(view.model().activeField(), u"contact"_s);
    EXPECT_TRUE(checked("Align left"));
    EXPECT_FALSE(checked("Underline"));

    view.button(u"Bold"_s)->click();
    // Contact was bold by default and the click turns it off. Credit and title keep theirs, which
    // shows that only the active field is changed.
    EXPECT_FALSE(document.model().titlePageStyle(u"contact"_s).bold);
    EXPECT_TRUE(document.model().titlePageStyle(u"credit"_s).bold);
    EXPECT_TRUE(document.model().titlePageStyle(u"title"_s).bold);
    EXPECT_FALSE(checked("Bold"));

    // Pressing the alignment in force adds nothing to the undo history.
    const int steps = document.undoStack()->count();
    view.button(u"Align left"_s)->click();
    EXPECT_EQ(document.undoStack()->count(), steps);
    view.button(u"Align right"_s)->click();
    EXPECT_EQ(document.undoStack()->count(), steps + 1);
    // The alignment must also arrive in the text block on the page, not just in the stored style.
    EXPECT_EQ(contact->document()->begin().blockFormat().alignment(), Qt::AlignRight);

    // A click on the paper keeps the active field.
    QTest::mouseClick(&view.page(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(view.model().activeField(), u"contact"_s);
}

// Capitals are a matter of display: the title's text keeps the case it was typed in, and a
// character format makes it look upper-case. Upper-casing the text itself would lose what the
// writer typed.
TEST_F(TitlePageEditorTest, TypingGoesToTheDocumentAndTheTitleShowsInCapitals)
{
    TitlePageEditorView view(document);
    view.show();
    InlineTitlePageField* title = view.page().field(u"title"_s);
    title->setFocus();
    QTest::keyClicks(title, u"Kitchen Night"_s);
    // Each keystroke is stored as typed, in every letter's own case, and shown in capitals.
    EXPECT_EQ(member(u"title"_s), u"Kitchen Night"_s);
    EXPECT_EQ(title->toPlainText(), u"Kitchen Night"_s);
    QTextCursor shown(title->document());
    // A cursor reports the format of the character before it, so positions 1 to 13 cover all 13
    // characters. Position 0 has no character before it.
    for (int position = 1; position <= 13; ++position) {
        shown.setPosition(position);
        EXPECT_EQ(shown.charFormat().fontCapitalization(), QFont::AllUppercase) << position;
    }
    // Each key is written to the document and may come back to the field. The caret must still be
    // at the end, or the next letter would land in the wrong place.
    EXPECT_EQ(title->textCursor().position(), 13);
    // "Kitchen Night" has 13 characters with its space, and each makes a step of its own. Merging
    // keystrokes into one step would break the undo checks below.
    EXPECT_EQ(document.undoStack()->count(), 13);
    EXPECT_TRUE(view.grab().save(QwTest::artifactDir() + u"/title-page-typed-title.png"_s));

    // Undo is the document's: one step per keystroke, shown at once.
    QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(title->toPlainText(), u"Kitchen Nigh"_s);
    EXPECT_EQ(member(u"title"_s), u"Kitchen Nigh"_s);
    // The caret moves back with the text, from 13 to 12, instead of jumping to the start when the
    // field is refilled.
    EXPECT_EQ(title->textCursor().position(), 12);

    // Also with the focus on the paper.
    view.activateWindow();
    // A widget only gets the keyboard focus in an active window, so the shortcut on the paper is
    // tested after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.page().setFocus();
    QTest::keyClick(&view.page(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(title->toPlainText(), u"Kitchen Nig"_s);

    // The other fields show what was typed as it was typed.
    InlineTitlePageField* authors = view.page().field(u"authors"_s);
    authors->setFocus();
    QTest::keyClicks(authors, u"Ada"_s);
    EXPECT_EQ(member(u"authors"_s), u"Ada"_s);
    // The cursor belongs to one text document, so it has to be replaced before it can look at the
    // authors field.
    shown = QTextCursor(authors->document());
    shown.setPosition(1);
    EXPECT_EQ(shown.charFormat().fontCapitalization(), QFont::MixedCase);

    // Quotes are substituted as in the editor.
    InlineTitlePageField* credit = view.page().field(u"credit"_s);
    credit->setFocus();
    // The same straight key gives an opening quote before the word and a closing one after it.
    QTest::keyClicks(credit, u"\"Hi\""_s);
    EXPECT_EQ(member(u"credit"_s), u"\u201CHi\u201D"_s);
}

TEST_F(TitlePageEditorTest, EmptyFieldsShowPlaceholdersAndMisspellingsAreUnderlined)
{
    // Without an American English dictionary on the system the checker can flag nothing, so the
    // test ends here instead of failing further down for an unclear reason.
    ASSERT_TRUE(checker->isAvailable());
    TitlePageEditorView view(document, checker);
    EXPECT_EQ(view.page().field(u"source"_s)->accessibleName(), u"Title page source"_s);
    EXPECT_EQ(view.page().field(u"draftDate"_s)->accessibleName(), u"Title page draftDate"_s);
    EXPECT_FALSE(TitlePageEditorModel::placeholder(u"authors"_s).isEmpty());
    EXPECT_EQ(view.page().field(u"authors"_s)->placeholder(), TitlePageEditorModel::placeholder(u"authors"_s));
    // A placeholder is not formatted like typed text, so for the title the capitals are in the
    // string itself.
    EXPECT_EQ(view.page().field(u"title"_s)->placeholder(), TitlePageEditorModel::placeholder(u"title"_s).toUpper());
    // The text is set through the document and not typed, so this also shows the field following a
    // change from outside.
    document.titlePage().updateField(u"source"_s, u"Based on teh novel"_s);
    InlineTitlePageField* source = view.page().field(u"source"_s);
    // Checking is put off while text is changing. Flushing carries it out now, so the flagged
    // words can be read without waiting.
    source->spelling().highlighter().flush();
    const auto words = source->spelling().highlighter().flaggedWords(source->document()->begin());
    ASSERT_EQ(words.size(), 1);
    // Each flagged word is a start and a length within its block. Here that picks out "teh" and
    // leaves the correctly spelled words alone.
    EXPECT_EQ(source->toPlainText().mid(words[0].first, words[0].second), u"teh"_s);
    // The one step is the field update. Underlining is display only and must not add to the undo
    // history.
    EXPECT_EQ(document.undoStack()->count(), 1);
}

// The same misspelling as in the test above, but with no checker given. The highlighter still
// exists and can be flushed, and it has nothing to report.
TEST_F(TitlePageEditorTest, AViewGivenNoCheckerUnderlinesNothing)
{
    TitlePageEditorView view(document);

    document.titlePage().updateField(u"source"_s, u"Based on teh novel"_s);
    InlineTitlePageField* source = view.page().field(u"source"_s);
    source->spelling().highlighter().flush();

    EXPECT_EQ(source->toPlainText(), u"Based on teh novel"_s);
    EXPECT_TRUE(source->spelling().highlighter().flaggedWords(source->document()->begin()).isEmpty());
}

// The file's own bytes are stored, not a re-encoded picture. JPEG loses detail each time it is
// saved, so encoding it again would change the data and the comparison would fail.
TEST_F(TitlePageEditorTest, InsertedJpegStoresItsMediaTypeAndName)
{
    TitlePageEditorModel model(document);
    QImage photo(30, 20, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    const QString path = folder.filePath(u"Poster.jpg"_s);
    ASSERT_TRUE(photo.save(path, "JPEG"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    EXPECT_TRUE(model.insertImageFile(path));
    // The media type in the URL is image/jpeg although the file ends in .jpg, and the rest is the
    // file's content in base64.
    EXPECT_EQ(member(u"imageDataUrl"_s), u"data:image/jpeg;base64,"_s + QString::fromLatin1(bytes.toBase64()));
    EXPECT_EQ(member(u"imageName"_s), u"Poster.jpg"_s);
    EXPECT_TRUE(model.imageIsSelected());
    EXPECT_EQ(model.image().size(), QSize(30, 20));

    // A file that can't be read is refused with false, and the image inserted before it stays as
    // it was.
    EXPECT_FALSE(model.insertImageFile(folder.filePath(u"missing.png"_s)));
    EXPECT_EQ(member(u"imageName"_s), u"Poster.jpg"_s);

    model.removeImage();
    // Removing deletes the key instead of leaving an empty value behind, and it clears the
    // selection, since nothing is left to select.
    EXPECT_EQ(member(u"imageDataUrl"_s), u"<absent>"_s);
    EXPECT_FALSE(model.imageIsSelected());
}

// Follows a HEIC photo the whole way: offered by the panel, stored with its own bytes, decoded to
// its size and painted on the page in its own colours.
TEST_F(TitlePageEditorTest, InsertedHeicPhotoShowsOnThePage)
{
    TitlePageEditorView view(document);
    view.resize(760, 900);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The open panel offers HEIC among the kinds it lets the writer choose.
    view.button(u"Insert Image"_s)->click();
    auto* panel = view.findChild<QFileDialog*>();
    // The panel opens without blocking the click, which is why it can be found as a child of the
    // view and closed from here.
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->nameFilters(), QStringList{u"Images (*.png *.jpg *.jpeg *.heic *.tif *.tiff *.gif)"_s});
    panel->close();
    QFile fixture(QwTest::sourceDir() + u"/tests/layout/fixtures/title-page.heic"_s);
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray bytes = fixture.readAll();
    const QString path = writeFile(u"Poster.heic"_s, bytes);

    EXPECT_TRUE(view.model().insertImageFile(path));
    QApplication::processEvents();

    // Only the end of the URL is compared, so the test does not fix how the media type is written.
    EXPECT_TRUE(member(u"imageDataUrl"_s).endsWith(u";base64,"_s + QString::fromLatin1(bytes.toBase64())));
    EXPECT_EQ(member(u"imageName"_s), u"Poster.heic"_s);
    EXPECT_EQ(view.model().image().size(), QSize(48, 32));
    ASSERT_TRUE(view.page().image());
    EXPECT_TRUE(view.page().image()->isVisible());
    EXPECT_FALSE(view.button(u"Remove Image"_s)->isHidden());
    // The photo's own colours reach the page: red on the left of the picture, blue on the right.
    const QImage page = view.page().grab().toImage();
    const QRectF picture = view.page().image()->pictureRect();
    // pictureRect() is in the image widget's coordinates but the grab shows the whole page, so
    // this offset has to be added to each sampled point.
    const QPoint origin = view.page().image()->mapTo(&view.page(), QPoint(0, 0));
    // Samples at a fifth and at four fifths of the width, halfway down, which keeps clear of the
    // edges and of the border between the colours. For a picture from 10 to 110 that means 30 and
    // 90.
    const QColor left =
        page.pixelColor(origin + QPoint(int(picture.left() + picture.width() * 0.2), int(picture.center().y())));
    const QColor right =
        page.pixelColor(origin + QPoint(int(picture.left() + picture.width() * 0.8), int(picture.center().y())));
    // The limits are wide on purpose, because decoding and scaling shift the colours a little.
    // Mixed-up channels or an empty picture would still fail.
    EXPECT_GT(left.red(), 150);
    EXPECT_LT(left.blue(), 100);
    EXPECT_GT(right.blue(), 150);
    EXPECT_LT(right.red(), 100);
    const QString folderPath = QwTest::artifactDir() + u"/window"_s;
    QDir().mkpath(folderPath);
    EXPECT_TRUE(view.grab().save(folderPath + u"/title-page-window-heic-image.png"_s));
}

// The ruler's zero mark stands on the page's left edge, and each inch mark 72 points further at the
// zoom: beside the vertical scroll bar, on a canvas narrower than the page, and scrolled sideways.
TEST_F(TitlePageEditorTest, TheRulerMeasuresFromThePagesLeftEdge)
{
    TitlePageEditorView view(document);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The cases vary the window size and the zoom, since each can move the page: centred in spare
    // room, beside a scroll bar, or wider than the canvas.
    const struct {
        const char* name;
        QSize size;
        double zoom;
        bool scrolled;
    } cases[] = {
        {"default", {760, 900}, 100, false},          {"short window", {760, 600}, 100, false},
        {"wide window", {1100, 700}, 100, false},     {"page wider than the canvas", {620, 700}, 125, false},
        {"scrolled sideways", {620, 700}, 150, true},
    };
    const QString folderPath = QwTest::artifactDir() + u"/window"_s;
    QDir().mkpath(folderPath);
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        view.resize(each.size);
        view.model().setZoom(each.zoom);
        QApplication::processEvents();
        if (each.scrolled) {
            auto* scroll = view.findChild<QScrollArea*>();
            ASSERT_TRUE(scroll);
            // Without something to scroll, the last case would repeat an unscrolled one and prove
            // nothing.
            ASSERT_GT(scroll->horizontalScrollBar()->maximum(), 0);
            scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum() / 2);
            QApplication::processEvents();
        }
        const TitlePageRulerView& ruler = view.ruler();
        const double scale = each.zoom / 100;
        // Page and ruler are both mapped into the view before subtracting, because they have
        // different parents. When scrolled sideways the page starts left of the ruler and the
        // result can be negative.
        const double pageLeft = view.page().mapTo(&view, QPoint(0, 0)).x() - ruler.mapTo(&view, QPoint(0, 0)).x();
        // The marks are calculated from the ruler's own width and page edge, so a ruler that holds
        // an outdated edge after a resize, zoom or scroll is caught by the next check.
        const QList<TitlePageRuler::Tick> ticks = TitlePageRuler::ticks(ruler.width(), scale, ruler.pageLeft());
        EXPECT_NEAR(ticks.first().x, pageLeft, 0.5) << "the zero mark on the page's left edge";
        EXPECT_NEAR(ticks.last().x, pageLeft + view.page().width(), 1.0) << "the last mark on its right edge";
        // There are eight marks to the inch, so mark 8 is one inch from mark 0. At 150 percent
        // that is 108 pixels.
        EXPECT_NEAR(ticks[8].x - ticks[0].x, 72 * scale, 0.01);
        EXPECT_TRUE(view.grab().save(folderPath + u"/title-page-ruler-"_s
                                     + QString::fromLatin1(each.name).replace(u' ', u'-') + u".png"_s));
    }
}

// Measures the panel on screen: the message has to lie above the other widgets at full width, and
// not just exist.
TEST_F(TitlePageEditorTest, TheImagePanelIsTitledByItsCommandWithItsMessageAboveTheFiles)
{
    TitlePageEditorView view(document);
    view.resize(760, 900);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    view.button(u"Insert Image"_s)->click();

    auto* panel = view.findChild<QFileDialog*>();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_EQ(panel->windowTitle(), u"Insert Image"_s) << "a title, not a sentence";
    auto* message = panel->findChild<QLabel*>(u"panelMessage"_s);
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), u"Choose an image for the title page."_s);
    // Above everything else the panel shows, and whole.
    const int messageBottom = message->geometry().bottom();
    // Only direct children are compared, because their positions are in the same coordinates as
    // the message. Deeper widgets are placed relative to their own parents.
    for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != message && child->isVisible())
            EXPECT_GT(child->geometry().top(), messageBottom) << child->metaObject()->className();
    // A label narrower than its size hint would cut the sentence off.
    EXPECT_GE(message->width(), message->sizeHint().width());
    const QString folderPath = QwTest::artifactDir() + u"/window"_s;
    QDir().mkpath(folderPath);
    EXPECT_TRUE(panel->grab().save(folderPath + u"/title-page-image-panel.png"_s));
    panel->close();
}

// The Remove button depends on whether an image is stored, not on whether it can be drawn. Tied to
// the drawn image, it would leave the writer with data that can't be taken out.
TEST_F(TitlePageEditorTest, StoredImageThatCannotBeShownIsStillOfferedForRemoval)
{
    TitlePageEditorView view(document);
    EXPECT_TRUE(view.button(u"Remove Image"_s)->isHidden());
    // Each of these is stored but yields no picture, so the page has no image widget while the
    // button is offered.
    for (const QString& url : {u"data:image/png;base64"_s, u""_s, u"data:image/heic;base64,AAAA"_s}) {
        document.titlePage().updateImage(url, u"broken.png"_s);
        EXPECT_FALSE(view.page().image()) << url.toStdString();
        EXPECT_FALSE(view.button(u"Remove Image"_s)->isHidden());
    }
    view.button(u"Remove Image"_s)->click();
    // One click removes the value of the last pass, and with the key gone the button hides again.
    EXPECT_EQ(member(u"imageDataUrl"_s), u"<absent>"_s);
    EXPECT_TRUE(view.button(u"Remove Image"_s)->isHidden());
}

// A refused image leaves the document as it was and tells the writer why, and the message stays
// until it is dismissed.
TEST_F(TitlePageEditorTest, SharedScriptRefusalShowsTheBannerUntilDismissed)
{
    TitlePageEditorView view(document);
    view.show();
    // The binding has nothing to send changes to, so it ignores them. The refusal under test
    // happens before anything is stored.
    struct Fields : SharedFieldBinding {
        void localChange() override {}
    };
    shareEditable(document, nullptr, std::make_shared<Fields>());
    // The bytes are no picture at all, so it is their number that counts. In base64 the 9,300,000
    // bytes would grow to 12,400,000 characters.
    view.model().insertImage(QByteArray(9'300'000, 'x'), u"huge.png"_s);
    EXPECT_TRUE(view.noticeBanner()->isVisible());
    EXPECT_EQ(view.noticeLabel()->text(), u"That image is too large for a shared script."_s);
    // The image is marked as selected even though it was refused, while the line below shows that
    // nothing was stored.
    EXPECT_TRUE(view.model().imageIsSelected());
    EXPECT_EQ(member(u"imageDataUrl"_s), u"<absent>"_s);
    view.button(u"Dismiss"_s)->click();
    EXPECT_FALSE(view.noticeBanner()->isVisible());
}

// Starts with a logo on a visible page, not selected. The view is a member of the derived class,
// so it is destroyed before the document it refers to.
class TitlePageImageDragTest : public TitlePageEditorTest {
protected:
    TitlePageImageDragTest()
    {
        view.model().insertImage(logoPng(), u"logo.png"_s);
        // Inserting selects the image. Clearing that lets the first test show that a press is what
        // selects it.
        view.model().setImageSelected(false);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Asked from the page each time and not kept, so the tests do not hold on to a widget the page
    // may have replaced.
    MovableTitlePageImage* image() const { return view.page().image(); }
    QPoint pictureCentre() const { return image()->pictureRect().center().toPoint(); }

    TitlePageEditorView view{document};
};

TEST_F(TitlePageImageDragTest, ShortPressOnlySelectsAndDragsStopAtTheEdges)
{
    ASSERT_TRUE(image());
    // Above the fields: a click on the picture where it covers the title reaches the image.
    view.model().commitImageLayout({306, 228, 360, 62});
    const QPoint overTitle = image()->mapTo(&view.page(), image()->pictureRect().center().toPoint());
    // childAt() returns the topmost child at a point, so this checks the stacking order. With the
    // field on top, the press would go to the title instead.
    EXPECT_EQ(view.page().childAt(overTitle), image());
    const NativeTitlePageImageLayout before = document.model().titlePageImageLayout();
    const int steps = document.undoStack()->count();
    const QPoint start = pictureCentre();
    QTest::mousePress(image(), Qt::LeftButton, {}, start);
    // Built by hand because QTest::mouseMove takes whole pixels, and 1.9 lies just under the
    // distance at which a press becomes a drag.
    QMouseEvent small(QEvent::MouseMove, QPointF(start) + QPointF(1.9, 0),
                      image()->mapToGlobal(QPointF(start) + QPointF(1.9, 0)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(image(), &small);
    QTest::mouseRelease(image(), Qt::LeftButton, {}, start);
    EXPECT_TRUE(view.model().imageIsSelected());
    EXPECT_EQ(document.model().titlePageImageLayout(), before);
    // Selecting is no edit: neither the layout nor the undo history may change from a press that
    // hardly moved.
    EXPECT_EQ(document.undoStack()->count(), steps);

    // Dragged far up and left, the box stops at the page's corner.
    QTest::mousePress(image(), Qt::LeftButton, {}, pictureCentre());
    QTest::mouseMove(image(), pictureCentre() - QPoint(2000, 2000));
    QTest::mouseRelease(image(), Qt::LeftButton, {}, pictureCentre() - QPoint(2000, 2000));
    const NativeTitlePageImageLayout moved = document.model().titlePageImageLayout();
    // x and y are the centre of the box, so half its size is the smallest value that keeps it on
    // the page. A box of 360 by 62 stops at 180 and 31, with its corner at 0, 0.
    EXPECT_DOUBLE_EQ(moved.x, moved.width / 2);
    EXPECT_DOUBLE_EQ(moved.y, moved.height / 2);
    // The whole drag is one undo step, however many moves it is made of.
    EXPECT_EQ(document.undoStack()->count(), steps + 1);
    EXPECT_EQ(image()->pos(), QPoint(0, 0));
}

TEST_F(TitlePageImageDragTest, HandleResizesFromTheTopLeftDownToTheFloor)
{
    // Centred on 300, 400 with a size of 200 by 100, the box has its left edge at 200 and its top
    // edge at 350. These two must not move while the handle is dragged.
    view.model().commitImageLayout({300, 400, 200, 100});
    view.model().setImageSelected(true);
    const QPoint handle = image()->handleRect().center().toPoint();
    QTest::mousePress(image(), Qt::LeftButton, {}, handle);
    QTest::mouseMove(image(), handle - QPoint(600, 600));
    QTest::mouseRelease(image(), Qt::LeftButton, {}, handle - QPoint(600, 600));
    const NativeTitlePageImageLayout resized = document.model().titlePageImageLayout();
    // Dragging 600 pixels inwards would turn the box inside out, so it stops at a width of 72. The
    // height of 36 keeps the two to one shape.
    EXPECT_DOUBLE_EQ(resized.width, 72);
    EXPECT_DOUBLE_EQ(resized.height, 36);
    // Half the new width is 36 and half the new height is 18, so the centre has moved to 236, 368
    // and the top left corner is still at 200, 350.
    EXPECT_DOUBLE_EQ(resized.x - 36, 200);
    EXPECT_DOUBLE_EQ(resized.y - 18, 350);
}

// Puts the window together as a whole, with filled fields, a misspelling and a selected image, and
// keeps a picture of it.
TEST_F(TitlePageImageDragTest, WindowWithASelectedImageAsTheWriterSeesIt)
{
    QWidget* window = TitlePageWindows::make(document, checker);
    // The test owns the window. The guard deletes it on each way out, including the early return
    // of a failed ASSERT, and before the document it shows is destroyed.
    const auto cleanup = qScopeGuard([window] { delete window; });
    // "[*]" is the place where Qt puts its mark for unsaved changes. windowTitle() returns the
    // text with the place still in it.
    EXPECT_EQ(window->windowTitle(), u"Title Page — Untitled[*]"_s);
    EXPECT_EQ(window->size(), QSize(760, 900));
    EXPECT_EQ(window->minimumSize(), QSize(620, 680));
    auto* editor = window->findChild<TitlePageEditorView*>();
    ASSERT_TRUE(editor);
    document.titlePage().updateField(u"title"_s, u"Night Owl"_s);
    document.titlePage().updateField(u"authors"_s, u"Ada Byrne"_s);
    document.titlePage().updateField(u"source"_s, u"Based on teh stories by Joan Hale"_s);
    // The line break is part of the stored text, so the contact field has two lines to show.
    document.titlePage().updateField(u"contact"_s, u"ada@example.com\n555 0100"_s);
    document.titlePage().updateField(u"draftDate"_s, u"First draft"_s);
    editor->model().commitImageLayout({306, 90, 220, 110});
    editor->model().setImageSelected(true);
    editor->model().setZoom(90);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Without this the picture could be taken before the misspelled word in the source field has
    // been underlined.
    editor->page().field(u"source"_s)->spelling().highlighter().flush();
    QApplication::processEvents();
    ASSERT_TRUE(editor->page().image());
    EXPECT_TRUE(editor->page().image()->isVisible());
    EXPECT_FALSE(editor->button(u"Remove Image"_s)->isHidden());
    const QString folderPath = QwTest::artifactDir() + u"/window"_s;
    QDir().mkpath(folderPath);
    EXPECT_TRUE(window->grab().save(folderPath + u"/title-page-window-selected-image.png"_s));
}

} // namespace
