// The application as main assembles it keeps the text of a beat-board card being edited: a save, an
// autosave, a recovery copy and the close of the window take the card's title and note as they stand,
// while the card stays open for typing, and closing the window mid-edit asks to save them and then tears
// the window down without writing into it.
#include "AppTestSupport.h"
#include "ApplicationAssembly.h"

#include "app/QuirewellApp.h"
#include "app/QuirewellAssembly.h"
#include "app/QuirewellDocuments.h"
#include "app/QuirewellMenuCommands.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/NativeScriptNoteEditor.h"
#include "editor/ScreenplayTextView.h"
#include "window/NativeToolbarActionLabel.h"
#include "board/NativeBeatBoardCanvas.h"
#include "board/NativeBeatBoardController.h"
#include "board/NativeBeatBoardView.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "layout/ScreenplayMeasure.h"
#include "recovery/AutosaveInPlace.h"
#include "recovery/ScreenplayRecoveryStore.h"
#include "recovery/ScreenplayStores.h"
#include "recovery/ScreenplayVersionStore.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using namespace AppTest;

const QString cardKey = u"string:harbour"_s;
const QString typedTitle = u"Harbour chase"_s;
const QString typedNote = u"She runs for the last ferry"_s;

// A script file holding one card, "Old title", at (60, 60) on the board.
QString writeBoardScript(const QTemporaryDir& folder)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Harbour"_s);
    model.elements = {ScreenplayElement(1, u"scene"_s, u"EXT. HARBOUR - DAWN"_s)};
    JSONObject card;
    card.insert(u"id"_s, u"harbour"_s);
    card.insert(u"title"_s, u"Old title"_s);
    card.insert(u"note"_s, u"Old note"_s);
    card.insert(u"type"_s, u"beat"_s);
    card.insert(u"color"_s, u"yellow"_s);
    card.insert(u"order"_s, 0.0);
    card.insert(u"x"_s, 60.0);
    card.insert(u"y"_s, 60.0);
    model.beats = {JSONValue(card)};
    const QString path = folder.filePath(u"Harbour.qwg"_s);
    return writeScript(path, model) ? path : QString();
}

// The title and note of the card in a script model.
std::pair<QString, QString> cardText(const QuirewellDocumentModel& model)
{
    for (const JSONValue& value : model.beats) {
        const JSONObject* card = value.as<JSONObject>();
        if (!card || card->value(u"id"_s) != JSONValue(u"harbour"_s))
            continue;
        const JSONValue title = card->value(u"title"_s);
        const JSONValue note = card->value(u"note"_s);
        return {title.as<QString>() ? *title.as<QString>() : QString(),
                note.as<QString>() ? *note.as<QString>() : QString()};
    }
    return {};
}

std::pair<QString, QString> cardTextOnDisk(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto decoded = QuirewellDocumentModel::decodeReportingRepairs(file.readAll());
    return decoded ? cardText(decoded->model) : std::pair<QString, QString>();
}

const std::pair<QString, QString> typed{typedTitle, typedNote};

// The application launched with the script open in its window on the beat board, and the card opened by
// a double click with the title and note typed into it (the writer's keys, nothing committed yet).
class BoardCardEdit {
public:
    // `onBoard` false: the script open in its window on the page, nothing typed.
    explicit BoardCardEdit(bool onBoard = true)
        : assembly({})
    {
        assembly.launch();
        path = writeBoardScript(folder);
        document = openFile(path);
        window = windowOf(document);
        if (!window)
            return;
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return;
        if (!onBoard) {
            ready = true;
            return;
        }
        assembly.app().menuCommands().action(u"viewMode.beatBoard"_s)->trigger();
        board = window->findChild<NativeBeatBoardView*>();
        if (!board || !QTest::qWaitFor([&] { return board->isVisible(); }, 20000))
            return;
        NativeBeatBoardCanvas* canvas = board->canvas();
        QTest::mouseDClick(canvas, Qt::LeftButton, {}, QPoint(150, 100));
        if (!QTest::qWaitFor([&] { return canvas->titleField()->hasFocus(); }, 20000))
            return;
        canvas->titleField()->selectAll();
        QTest::keyClicks(canvas->titleField(), typedTitle);
        QTest::keyClick(canvas->titleField(), Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return canvas->noteField()->hasFocus(); }, 20000))
            return;
        canvas->noteField()->selectAll();
        QTest::keyClicks(canvas->noteField(), typedNote);
        ready = true;
    }

    NativeBeatBoardController& controller() const { return board->controller(); }
    bool stillEditing() const
    {
        return controller().editingBeatID() == cardKey && board->canvas()->titleField()->isVisible()
            && board->canvas()->titleField()->text() == typedTitle
            && board->canvas()->noteField()->toPlainText() == typedNote;
    }
    QMessageBox* question() const
    {
        QMessageBox* box = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* found = qobject_cast<QMessageBox*>(top); found && found->isVisible())
                        box = found;
                if (window)
                    for (auto* found : window->findChildren<QMessageBox*>())
                        if (found->isVisible())
                            box = found;
                return box != nullptr;
            },
            20000);
        return box;
    }
    static QAbstractButton* button(QMessageBox* box, const QString& text)
    {
        for (QAbstractButton* candidate : box->buttons())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }
    void save(const QString& name) const
    {
        if (window)
            window->grab().save(QwTest::artifactDir() + u"/"_s + name);
    }

    QTemporaryDir folder;
    ApplicationAssembly assembly;
    QString path;
    QPointer<ScreenplayDocument> document;
    QPointer<ScreenplayDocumentWindow> window;
    QPointer<NativeBeatBoardView> board;
    bool ready = false;
};

} // namespace

TEST(AssemblyBoardCard, CtrlSWhileACardIsEditedSavesItsTitleAndNoteAndTheCardStaysOpen)
{
    BoardCardEdit edit;
    ASSERT_TRUE(edit.ready);
    ASSERT_FALSE(edit.document->isEdited()) << "nothing reaches the script while the writer types in the card";

    QTest::keyClick(edit.board->canvas()->noteField(), Qt::Key_S, Qt::ControlModifier);

    ASSERT_TRUE(QTest::qWaitFor([&] { return cardTextOnDisk(edit.path) == typed; }, 20000))
        << cardTextOnDisk(edit.path).first.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !edit.document->isEdited(); }, 20000));
    EXPECT_TRUE(edit.stillEditing()) << "a save leaves the card open under the writer's fingers";
    EXPECT_TRUE(edit.board->canvas()->noteField()->hasFocus());
    edit.save(u"board-card-saved-mid-edit.png"_s);

    // Typing on after the save is the next change, and the end of the edit keeps it.
    QTest::keyClicks(edit.board->canvas()->noteField(), u" at dusk"_s);
    QTest::keyClick(edit.board->canvas()->noteField(), Qt::Key_Escape);
    EXPECT_EQ(cardText(edit.document->model()), std::pair(typedTitle, QString(typedNote + u" at dusk"_s)));
    EXPECT_TRUE(edit.document->isEdited());
}

TEST(AssemblyBoardCard, AnAutosaveInPlaceWhileACardIsEditedWritesItsText)
{
    BoardCardEdit edit;
    ASSERT_TRUE(edit.ready);
    AutosaveInPlace::setEnabled(true);

    // What the periodic autosave runs.
    documents().autosaveAll();

    EXPECT_TRUE(QTest::qWaitFor([&] { return cardTextOnDisk(edit.path) == typed; }, 20000))
        << cardTextOnDisk(edit.path).first.toStdString();
    EXPECT_TRUE(edit.stillEditing());
}

TEST(AssemblyBoardCard, ARecoveryCopyIsKeptOfACardBeingEdited)
{
    BoardCardEdit edit;
    ASSERT_TRUE(edit.ready);
    AutosaveInPlace::setEnabled(false);
    const QString folder = objects().stores().recovery->directory();

    // Typing in the card arms the recovery copy as typing in the script does; without autosave in place
    // the periodic autosave records one at once.
    const auto copyHoldsCard = [&] {
        for (const QString& name : QDir(folder).entryList({u"*.qwg"_s}, QDir::Files))
            if (cardTextOnDisk(folder + u"/"_s + name) == typed)
                return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(copyHoldsCard, 20000)) << "the recovery copy comes a quiet moment after typing";
    EXPECT_TRUE(edit.stillEditing());
    EXPECT_EQ(cardTextOnDisk(edit.path), std::pair(u"Old title"_s, u"Old note"_s)) << "the file itself is not written";
}

TEST(AssemblyBoardCard, ClosingTheWindowWhileACardIsEditedAsksToSaveTheCardAndSavesIt)
{
    BoardCardEdit edit;
    ASSERT_TRUE(edit.ready);

    QTest::keyClick(edit.board->canvas()->titleField(), Qt::Key_W, Qt::ControlModifier);

    QMessageBox* box = edit.question();
    ASSERT_TRUE(box) << "the card's text is a change the close asks about";
    EXPECT_EQ(box->text(), u"Do you want to save the changes made to the document “Harbour.qwg”?"_s);
    box->grab().save(QwTest::artifactDir() + u"/board-card-close-question.png"_s);
    // Cancel: the window stays, the card still open with what was typed.
    QAbstractButton* cancel = BoardCardEdit::button(box, u"Cancel"_s);
    ASSERT_TRUE(cancel);
    const QPointer<QMessageBox> asked(box);
    cancel->click();
    // The question goes once the answer reached the close check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked; }, 20000));
    EXPECT_TRUE(edit.window && edit.window->isVisible());
    EXPECT_TRUE(edit.stillEditing());

    // Asked again, Save writes the card and the window goes, without a crash.
    // The desktop gives the window back the keyboard once its sheet went (offscreen, the test does).
    edit.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(edit.window));
    QTest::keyClick(edit.board->canvas()->noteField(), Qt::Key_W, Qt::ControlModifier);
    box = edit.question();
    ASSERT_TRUE(box);
    QAbstractButton* save = BoardCardEdit::button(box, u"Save"_s);
    ASSERT_TRUE(save);
    const QPointer<QMessageBox> saving(box);
    save->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit.window; }, 20000)) << "the window closes and is deleted";
    EXPECT_TRUE(!saving || !saving->isVisible()) << "the question is gone once answered";
    EXPECT_FALSE(edit.document && !edit.document->isClosed());
    EXPECT_EQ(cardTextOnDisk(edit.path), typed);
}

TEST(AssemblyBoardCard, ClosingWithoutSavingKeepsTheCardInAVersion)
{
    BoardCardEdit edit;
    ASSERT_TRUE(edit.ready);
    const QString documentId = edit.document->model().id;

    edit.window->close();
    QMessageBox* box = edit.question();
    ASSERT_TRUE(box);
    QAbstractButton* dontSave = BoardCardEdit::button(box, u"Don’t Save"_s);
    ASSERT_TRUE(dontSave);
    const QPointer<QMessageBox> answered(box);
    dontSave->click();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit.window; }, 20000)) << "the window closes and is deleted";
    EXPECT_TRUE(!answered || !answered->isVisible()) << "the question is gone once answered";
    EXPECT_EQ(cardTextOnDisk(edit.path), std::pair(u"Old title"_s, u"Old note"_s));
    ScreenplayVersionStore& versions = *objects().stores().versions;
    versions.flush();
    bool kept = false;
    for (const ScreenplayVersion& version : versions.versions(documentId)) {
        const auto opened = versions.model(version);
        kept = kept
            || (version.kind == ScreenplayVersion::Kind::ClosedWithoutSaving && opened && cardText(*opened) == typed);
    }
    EXPECT_TRUE(kept) << "the closed-without-saving version holds the card as it was typed";
}

// However the window goes, its column is torn down only after the board has ended the edit, so the end of
// the edit, which publishes the script, reaches no half-destroyed view.
TEST(AssemblyBoardCard, AWindowTornDownMidEditEndsTheEditIntoTheScriptAndCrashesNothing)
{
    BoardCardEdit edit;
    ASSERT_TRUE(edit.ready);

    delete edit.window.data();

    ASSERT_TRUE(edit.document);
    EXPECT_EQ(cardText(edit.document->model()), typed);
    EXPECT_TRUE(edit.document->isEdited());
    edit.document->close();
}

// The other fields edited in place (a title-page field, a script note's title and body) hand every change
// to the script as it is typed: a save in the middle of typing takes what stands, as it does for a card.
TEST(AssemblyBoardCard, ASaveMidTypingTakesEveryFieldEditedInPlace)
{
    BoardCardEdit open(false);
    ASSERT_TRUE(open.ready);
    ScreenplayDocumentWindow* window = open.window;
    QuirewellApp& app = open.assembly.app();

    // The title page's title field, in its own window.
    NativeToolbarActionLabel* titlePage = toolbarItem(*window, u"Title Page"_s);
    ASSERT_TRUE(titlePage);
    titlePage->click();
    QTextEdit* titleField = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->windowTitle().startsWith(u"Title Page"_s))
                    titleField = top->findChild<QTextEdit*>(u"title"_s);
            return titleField != nullptr;
        },
        20000));
    titleField->setFocus();
    titleField->selectAll();
    QTest::keyClicks(titleField, u"Last Ferry"_s);

    // A script note on the scene heading, its form open.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ScreenplayTextView* text = window->editor()->textView();
    text->setFocus();
    text->selectAll();
    text->insertScreenplayScriptNote();
    NativeScriptNoteEditor* form = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* found = top->findChild<NativeScriptNoteEditor*>(); found && found->isVisible())
                    form = found;
            return form != nullptr;
        },
        20000));
    QTest::keyClicks(form->titleField(), u"Check the tide"_s);
    QTest::keyClicks(form->bodyEditor(), u"High water at six"_s);

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    app.menuCommands().action(u"save"_s)->trigger();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !open.document->isEdited(); }, 20000));
    QFile file(open.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto saved = QuirewellDocumentModel::decodeReportingRepairs(file.readAll());
    ASSERT_TRUE(saved);
    const struct {
        const char* field;
        QString stored;
        QString typed;
    } cases[] = {
        {"title-page title", saved->model.titlePageFields().value(u"title"_s), u"Last Ferry"_s},
        {"script-note title", saved->model.notes.value(0).title(), u"Check the tide"_s},
        {"script-note body", saved->model.notes.value(0).body(), u"High water at six"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.stored, c.typed) << c.field;
}

// The board shown from the toolbar while the writer types in the script takes the keys: the script's text,
// hidden behind the board, takes no letter; back on the page it has them again.
TEST(AssemblyBoardCard, KeysTypedOnceTheBoardIsShownGoToTheBoardNotTheHiddenScript)
{
    BoardCardEdit open(false);
    ASSERT_TRUE(open.ready);
    ScreenplayDocumentWindow* window = open.window;
    ScreenplayTextView* text = window->editor()->textView();
    text->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->hasFocus(); }, 20000));
    const QList<ScreenplayElement> before = open.document->model().elements;

    NativeToolbarActionLabel* boardButton = nullptr;
    for (auto* label : window->findChildren<NativeToolbarActionLabel*>())
        if (label->text() == u"Beat Board"_s)
            boardButton = label;
    ASSERT_TRUE(boardButton);
    boardButton->click();
    auto* board = window->findChild<NativeBeatBoardView*>();
    ASSERT_TRUE(board);
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->isVisible(); }, 20000));

    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_TRUE(focused == board || board->isAncestorOf(focused)) << focused->metaObject()->className();
    QTest::keyClicks(focused, u"Q"_s);
    EXPECT_EQ(open.document->model().elements, before);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    open.save(u"AssemblyBoardCard-keys-after-board-shown.png"_s);

    // Back on the page, the script's text has the keys again.
    open.assembly.app().menuCommands().action(u"viewMode.page"_s)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->isVisible() && !board->isVisible(); }, 20000));
    EXPECT_EQ(QApplication::focusWidget(), text);
}
