// The Script Assist settings sheet: its draft and list actions, the widgets that show them, and the
// script window that presents it and stores what OK hands back.
#include "document/ScreenplayDocumentController.h"
#include "editor/NativeScreenplayEditor.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayMeasure.h"
#include "support/TaskWait.h"
#include "support/TestPaths.h"
#include "window/ScreenplayDocumentAlerts.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayDocumentWindowMaker.h"
#include "window/ScreenplayWindowCommands.h"
#include "window/ScreenplayWindowServices.h"
#include "window/ScriptAssistSettingsDraft.h"
#include "window/ScriptAssistSettingsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Kind = ScriptAssistListKind;

namespace {

// These two headings become elements 1 and 2. The rebuild test expects YARD at the end of the
// location list and KITCHEN in it once, so changing either place here changes that expected list.
QList<ScreenplayElement> headings()
{
    return {ScreenplayElement(1, u"scene"_s, u"INT. KITCHEN - DAY"_s),
            ScreenplayElement(2, u"scene"_s, u"EXT. YARD - NIGHT"_s)};
}

} // namespace

// With no script elements the draft can only show what the settings hold, so the values expected
// here are the defaults. Changing the kind swaps the items, the selection and the separator
// together.
TEST(ScriptAssistSettingsDraft, OpensOnTheSceneIntrosAndFollowsTheKind)
{
    ScriptAssistSettingsDraft draft(ScriptAssistSettings::defaults(), {});

    EXPECT_EQ(draft.panel(), ScriptAssistSettingsDraft::Panel::Lists);
    EXPECT_EQ(draft.kind(), Kind::SceneIntros);
    EXPECT_EQ(draft.items(), (QStringList{u"INT"_s, u"EXT"_s, u"I/E"_s}));
    EXPECT_EQ(draft.selection(), u"INT"_s);
    EXPECT_TRUE(draft.showsSeparator());
    EXPECT_EQ(draft.separator(), u"."_s);

    draft.setKind(Kind::Times);
    EXPECT_EQ(draft.items().size(), 14);
    EXPECT_EQ(draft.selection(), u"DAY"_s);
    EXPECT_EQ(draft.separator(), u"-"_s);
    // An empty separator is not accepted: the stored time separator is still "-" afterwards.
    draft.setSeparator(QString());
    EXPECT_EQ(draft.settings().timeSeparator, u"-"_s);

    draft.setKind(Kind::Characters);
    EXPECT_FALSE(draft.showsSeparator());
    EXPECT_EQ(ScriptAssistSettingsDraft::singular(Kind::SceneIntros), u"SCENE INTRO"_s);
}

// One draft is carried through all the steps, so each block depends on the kind and the selection
// that the block before it left behind.
TEST(ScriptAssistSettingsDraft, ListActionsKeepTheListInNormalForm)
{
    ScriptAssistSettingsDraft draft(ScriptAssistSettings::defaults(), headings());
    draft.setKind(Kind::Characters);

    draft.addNewItem();
    EXPECT_EQ(draft.selection(), u"NEW CHARACTER"_s);
    // "NEW CHARACTER" is already taken, so the second call adds a number and starts with 2, not 1.
    draft.addNewItem();
    EXPECT_EQ(draft.selection(), u"NEW CHARACTER 2"_s);
    // Three default characters fill indexes 0 to 2. New items go after them in the order they were
    // added, which is why the rename below looks at index 3.
    EXPECT_EQ(draft.items().mid(3), (QStringList{u"NEW CHARACTER"_s, u"NEW CHARACTER 2"_s}));

    // A rename shows at once and is tidied only by OK.
    draft.setSelection(u"NEW CHARACTER"_s);
    // The text is upper-cased at once but its trailing space stays. Trimming on each edit would
    // make it impossible to type a space between two words.
    draft.setSelectedItemText(u"bob "_s);
    EXPECT_EQ(draft.items()[3], u"BOB "_s);
    EXPECT_EQ(draft.selection(), u"BOB "_s);
    draft.setSelection(u"NEW CHARACTER 2"_s);
    // ILKA is already the first default, so this rename makes a duplicate. The draft puts up with
    // it while the sheet is open, and the count of 2 pins that down.
    draft.setSelectedItemText(u"ilka"_s);
    EXPECT_EQ(draft.items().count(u"ILKA"_s), 2);
    // finished() does the tidying. ILKA, BRENNO, VESK, "BOB ", ILKA becomes ILKA, BRENNO, VESK,
    // BOB: the space is trimmed and the first of the two equal items keeps its place.
    const ScriptAssistSettings finished = draft.finished();
    EXPECT_EQ(finished.items(Kind::Characters), (QStringList{u"ILKA"_s, u"BRENNO"_s, u"VESK"_s, u"BOB"_s}));

    draft.setKind(Kind::Locations);
    // Rebuilding brings in the places of the script's own headings, here YARD from "EXT. YARD -
    // NIGHT", with the intro and the time cut off.
    draft.rebuild();
    EXPECT_EQ(draft.items(),
              (QStringList{u"OLD HOUSE"_s, u"KITCHEN"_s, u"LIVING ROOM"_s, u"BEDROOM"_s, u"HALLWAY"_s, u"YARD"_s}));
    EXPECT_EQ(draft.selection(), u"OLD HOUSE"_s);

    draft.setKind(Kind::Times);
    draft.setSelection(u"DAY"_s);
    draft.setSelectedItemText(u"10 P.M."_s);
    draft.setSelection(u"NIGHT"_s);
    draft.setSelectedItemText(u"9 P.M."_s);
    // Sorting compares character by character, so "10 P.M." comes before "9 P.M." because "1" is
    // less than "9". A sort that read the digits as numbers would turn the two around.
    draft.alphabetize();
    EXPECT_LT(draft.items().indexOf(u"10 P.M."_s), draft.items().indexOf(u"9 P.M."_s));
    // "9 P.M." was selected before the sort and cannot be first, since "10 P.M." stands ahead of
    // it. The selection has therefore moved to the top row instead of following its item.
    EXPECT_EQ(draft.selection(), draft.items().first());
}

// A continuation marker may not be kept as an extension, and a list may be emptied completely.
// Both are checked in the open draft and in what finished() returns.
TEST(ScriptAssistSettingsDraft, ContinuationMarkersAndDeletingTheLastItem)
{
    ScriptAssistSettingsDraft draft(ScriptAssistSettings::defaults(), {});
    draft.setKind(Kind::Extensions);
    draft.setSelection(u"(O.S.)"_s);
    // The marker is typed in lower case with a curly apostrophe, so it has to be recognised
    // whatever its case and with that form of the apostrophe.
    draft.setSelectedItemText(u"(cont\u2019d)"_s);
    EXPECT_FALSE(draft.items().contains(u"(CONT\u2019D)"_s));
    // The renamed item disappears and (O.S.) does not come back, which leaves the three other
    // defaults.
    EXPECT_EQ(draft.finished().items(Kind::Extensions), (QStringList{u"(V.O.)"_s, u"(O.C.)"_s, u"(SUBTITLE)"_s}));

    draft.setKind(Kind::SceneIntros);
    // The selection must move to a remaining item after each deletion. If it were left empty,
    // canDelete() would already be false on the second pass.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(draft.canDelete());
        draft.deleteSelection();
    }
    EXPECT_TRUE(draft.items().isEmpty());
    EXPECT_FALSE(draft.canDelete());
    // A list the writer emptied stays empty and is not refilled with defaults. The next test has
    // the other case, a list that is missing altogether.
    EXPECT_TRUE(draft.finished().items(Kind::SceneIntros).isEmpty());
}

TEST(ScriptAssistSettingsDraft, AnUnchangedDraftFinishesEqualToTheDefaults)
{
    ScriptAssistSettings partial = ScriptAssistSettings::defaults();
    // Removing the key is different from storing an empty list: a missing list reads as the
    // default one, so finished() fills it in and the result equals the full defaults.
    partial.lists.remove(u"times"_s);

    EXPECT_EQ(ScriptAssistSettingsDraft(ScriptAssistSettings::defaults(), {}).finished(),
              ScriptAssistSettings::defaults());
    EXPECT_EQ(ScriptAssistSettingsDraft(partial, {}).finished(), ScriptAssistSettings::defaults());
}

namespace {

// Searches all descendants, not just direct children, and returns the first T that the predicate
// accepts. An empty predicate accepts the first one found. The result is nullptr when nothing
// matches, so callers assert on it where a miss should end the test cleanly.
template<typename T> T* child(QWidget& parent, const std::function<bool(T*)>& which = {})
{
    for (T* candidate : parent.findChildren<T*>()) {
        if (!which || which(candidate))
            return candidate;
    }
    return nullptr;
}

// The whole caption has to match, including case, and nullptr comes back when no button has it.
QPushButton* button(QWidget& parent, const QString& text)
{
    return child<QPushButton>(parent, [&](QPushButton* b) { return b->text() == text; });
}

// The picture format follows from the suffix of the name. A picture that can't be written fails
// the test but lets it run on, because this is an EXPECT.
void savePicture(QWidget& widget, const QString& name)
{
    const QString folder = QwTest::artifactDir() + u"/window"_s;
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
}

} // namespace

// Drives the real widgets with clicks and keys, and learns the outcome only through the two
// callbacks.
TEST(ScriptAssistSettingsView, ShowsTheListsAndTheOptionsAtTheirSizes)
{
    // Stays empty until the OK callback runs, so "never called" can be told from "called with
    // defaults".
    std::optional<ScriptAssistSettings> saved;
    int cancelled = 0;
    ScriptAssistSettingsView sheet(
        headings(), ScriptAssistSettings::defaults(), [&](const ScriptAssistSettings& settings) { saved = settings; },
        [&] { ++cancelled; });
    sheet.show();
    QCoreApplication::processEvents();

    auto* list = child<QListWidget>(sheet);
    // The sheet has more than one line edit. The item field is known by its placeholder and the
    // separator field by having none, so giving the separator a placeholder would break the second
    // lookup.
    auto* item = child<QLineEdit>(sheet, [](QLineEdit* e) { return e->placeholderText() == u"Selected item"; });
    auto* separator = child<QLineEdit>(sheet, [](QLineEdit* e) { return e->placeholderText().isEmpty(); });
    ASSERT_TRUE(list && item && separator);
    EXPECT_EQ(sheet.size(), QSize(600, 520));
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentItem()->text(), u"INT"_s);
    EXPECT_EQ(list->accessibleName(), u"Scene Intros Script Assist list"_s);
    EXPECT_EQ(item->text(), u"INT"_s);
    EXPECT_TRUE(separator->isVisible());
    EXPECT_EQ(separator->text(), u"."_s);
    savePicture(sheet, u"script-assist-lists.png"_s);

    // Characters: no separator; New twice names and selects each new row.
    child<QComboBox>(sheet, [](QComboBox* c) { return c->count() == 6; })->setCurrentIndex(0);
    EXPECT_FALSE(separator->isVisible());
    QTest::mouseClick(button(sheet, u"New"_s), Qt::LeftButton);
    QTest::mouseClick(button(sheet, u"New"_s), Qt::LeftButton);
    EXPECT_EQ(list->currentItem()->text(), u"NEW CHARACTER 2"_s);
    EXPECT_EQ(item->text(), u"NEW CHARACTER 2"_s);

    // Typing over the selected item renames its row at once.
    item->selectAll();
    // Each key goes through the draft and comes back upper-cased into the same field. Rewriting
    // the text must keep the caret at the end and the trailing space in place, or the letters
    // would come out in the wrong order.
    QTest::keyClicks(item, u"bob "_s);
    EXPECT_EQ(list->currentItem()->text(), u"BOB "_s);
    EXPECT_EQ(item->text(), u"BOB "_s);

    QTest::mouseClick(button(sheet, u"Options"_s), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The sheet changes its own height with the panel, from 520 for the lists to 450 for the
    // options, at the same width.
    EXPECT_EQ(sheet.size(), QSize(600, 450));
    auto* show = child<QCheckBox>(sheet, [](QCheckBox* b) { return b->text() == u"Show Script Assist window"; });
    ASSERT_TRUE(show);
    savePicture(sheet, u"script-assist-options.png"_s);
    show->click();

    QTest::mouseClick(button(sheet, u"OK"_s), Qt::LeftButton);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->showWindow);
    // The row that was typed over was the last one added, so it is last here too, and OK has
    // trimmed "BOB " to "BOB".
    EXPECT_EQ(saved->items(Kind::Characters).last(), u"BOB"_s);
    // The callbacks in this test close nothing, so the same sheet still reacts to Cancel after OK.
    QTest::mouseClick(button(sheet, u"Cancel"_s), Qt::LeftButton);
    EXPECT_EQ(cancelled, 1);
}

TEST(ScriptAssistSettingsView, DeleteIsDisabledOnAnEmptyList)
{
    ScriptAssistSettings settings = ScriptAssistSettings::defaults();
    // A single item means that one click on Delete reaches the empty state.
    settings.setItems({u"INT"_s}, Kind::SceneIntros);
    ScriptAssistSettingsView sheet({}, settings, {}, {});
    QPushButton* remove = button(sheet, u"Delete"_s);
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->isEnabled());

    QTest::mouseClick(remove, Qt::LeftButton);

    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(child<QListWidget>(sheet)->count(), 0);
    // The first line edit found has to be the item field: the separator of the scene intros would
    // still show its text.
    EXPECT_TRUE(child<QLineEdit>(sheet)->text().isEmpty());
}

namespace {

// Opens a real script file through the document controller, so the sheet is reached by the same
// command route as in the program and its result can be read from the document and the editor.
class ScriptAssistSheetWindowTest : public ::testing::Test {
protected:
    ScriptAssistSheetWindowTest()
    {
        ScreenplayDocumentServices services;
        services.measure = ScriptMeasure(ScreenplayMeasure());
        // The maker gets the shared services object before its fields are filled in below. That
        // works because the fields are set on the same object before the first window is opened.
        services.windows = std::make_shared<ScreenplayDocumentWindowMaker>(m_services);
        services.prompts = std::make_shared<ScreenplayDocumentAlerts>();
        m_controller = std::make_unique<ScreenplayDocumentController>(services);
        m_services->scriptAssistSettings = &ScriptAssistSettingsView::make;
        // A plain pointer to a member of the fixture, so the windows must be gone before
        // m_commands is destroyed. The destructor sees to that.
        m_services->commands = &m_commands;
    }

    ~ScriptAssistSheetWindowTest() override
    {
        // The controller goes first, and then the pending deleteLater calls are carried out by
        // hand. No event loop runs after the test, so without this a window could outlive the
        // commands and services it points to.
        m_controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Writes a script with the two headings to the temporary folder and opens it. Returns nullptr
    // if the opening fails or gives no main window, so callers assert on the result.
    ScreenplayDocumentWindow* openWindow()
    {
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Assist"_s);
        model.elements = headings();
        QFile file(m_folder.filePath(u"Assist.qwg"_s));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(model.encoded(&ScreenplayMeasure::oneOffStats).value());
        file.close();
        auto opened = waitForTask(m_controller->openDocument(file.fileName()));
        EXPECT_TRUE(opened.has_value());
        // The EXPECT above does not leave the function, so the failed case is tested again before
        // the result is dereferenced.
        if (!opened || opened->document->windows().main().isEmpty())
            return nullptr;
        return qobject_cast<ScreenplayDocumentWindow*>(opened->document->windows().main().first());
    }

    // Only a visible sheet counts, since one that was closed may remain a child of the window
    // until it is deleted.
    static ScriptAssistSettingsView* sheet(QWidget& window)
    {
        for (auto* view : window.findChildren<ScriptAssistSettingsView*>()) {
            if (view->isVisible())
                return view;
        }
        return nullptr;
    }

    QTemporaryDir m_folder;
    ScreenplayWindowCommands m_commands;
    // What the windows are handed.
    std::shared_ptr<ScreenplayWindowServices> m_services = std::make_shared<ScreenplayWindowServices>();
    std::unique_ptr<ScreenplayDocumentController> m_controller;
};

} // namespace

TEST_F(ScriptAssistSheetWindowTest, OkUnchangedStoresNothingAndAChangeReachesDocumentAndEditor)
{
    ScreenplayDocumentWindow* window = openWindow();
    ASSERT_TRUE(window);
    ScreenplayDocument* document = window->document();
    // The command is addressed to this document, and running the events afterwards gives the
    // window time to present the sheet.
    const auto post = [&] {
        m_commands.post(QString::fromLatin1(ScreenplayWindowCommands::showScriptAssistSettings), document);
        QCoreApplication::processEvents();
    };

    post();
    ScriptAssistSettingsView* shown = sheet(*window);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->draft().selection(), u"INT"_s);
    QTest::mouseClick(button(*shown, u"OK"_s), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet(*window));
    // Settings equal to the defaults are not written, so the script keeps no settings of its own
    // and is not marked as edited by pressing OK.
    EXPECT_FALSE(document->model().scriptAssist.has_value());
    EXPECT_FALSE(document->isEdited());

    post();
    shown = sheet(*window);
    ASSERT_TRUE(shown);
    QTest::mouseClick(button(*shown, u"Options"_s), Qt::LeftButton);
    child<QCheckBox>(*shown, [](QCheckBox* b) { return b->text() == u"Show Script Assist window"; })->click();
    QTest::mouseClick(button(*shown, u"OK"_s), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet(*window));
    ASSERT_TRUE(document->model().scriptAssist.has_value());
    EXPECT_FALSE(document->model().scriptAssist->showWindow);
    // The running editor has to receive the change too, not just the model, or it would go on with
    // the old settings until the script was opened again.
    EXPECT_FALSE(window->editor()->textView()->scriptAssistSettings().showWindow);

    // Cancel drops the draft.
    post();
    shown = sheet(*window);
    ASSERT_TRUE(shown);
    QTest::mouseClick(button(*shown, u"New"_s), Qt::LeftButton);
    QTest::mouseClick(button(*shown, u"Cancel"_s), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet(*window));
    // New would have made four intros, so three shows the draft was thrown away. Reading through
    // the optional relies on the settings stored by the step before.
    EXPECT_EQ(document->model().scriptAssist->items(Kind::SceneIntros).size(), 3);
}
