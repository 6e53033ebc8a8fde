/*
 * Builds the sheet's widgets around one draft and keeps the two in step: a signal from the Lists
 * panel changes the draft, and the refresh methods then copy the draft back into the widgets.
 * While refreshLists() fills the picker and the list, m_refreshing makes their handlers ignore the
 * signals this causes. The options need no such round trip, because their boxes write straight
 * into the draft's settings. In the sheet that make() builds, OK passes the finished draft to the
 * document and the editor, and both OK and Cancel end in the caller's done().
 */
#include "window/ScriptAssistSettingsView.h"

#include "document/ScreenplayDocument.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayTextView.h"
#include "window/ScreenplayDocumentView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int sheetWidth = 600;
constexpr int listsHeight = 520;
constexpr int optionsHeight = 450;

// The handler keeps a reference to the field, so the field must stay in place for as long as the
// box can be toggled. The fields passed here belong to m_draft, a member of the view.
QCheckBox* toggle(const QString& title, bool& field, QWidget* parent)
{
    auto* box = new QCheckBox(title, parent);
    // Set before the signal is connected, so showing the stored value does not count as a change.
    box->setChecked(field);
    QObject::connect(box, &QCheckBox::toggled, parent, [&field](bool on) { field = on; });
    return box;
}

} // namespace

ScriptAssistSettingsView::ScriptAssistSettingsView(QList<ScreenplayElement> elements, ScriptAssistSettings settings,
                                                   std::function<void(const ScriptAssistSettings&)> onSave,
                                                   std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent)
    , m_draft(std::move(settings), std::move(elements))
    , m_onSave(std::move(onSave))
    , m_onCancel(std::move(onCancel))
{
    setObjectName(u"ScriptAssistSettingsView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    // The panel picker: two segments, 250 points wide.
    auto* segments = new QWidget(this);
    segments->setFixedWidth(250);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    // A button group is exclusive by default, so checking one segment unchecks the other.
    auto* group = new QButtonGroup(segments);
    for (const QString& title : {u"Lists"_s, u"Options"_s}) {
        auto* button = new QPushButton(title, segments);
        button->setCheckable(true);
        button->setAutoDefault(false);
        group->addButton(button);
        segmentRow->addWidget(button);
    }
    // The group returns its buttons in the order they were added, so the order of the titles in
    // the loop decides which one is Lists.
    m_listsButton = group->buttons().at(0);
    m_optionsButton = group->buttons().at(1);
    m_listsButton->setChecked(true);
    // Listens to clicked, not toggled: showPanel() itself calls setChecked(), which emits toggled
    // but not clicked, so it does not call itself again.
    connect(m_listsButton, &QAbstractButton::clicked, this,
            [this] { showPanel(ScriptAssistSettingsDraft::Panel::Lists); });
    connect(m_optionsButton, &QAbstractButton::clicked, this,
            [this] { showPanel(ScriptAssistSettingsDraft::Panel::Options); });
    layout->addWidget(segments, 0, Qt::AlignHCenter);

    auto* box = new QGroupBox(this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_panels = new QStackedWidget(box);
    // Lists must be added first, since showPanel() picks the pages by index, 0 for Lists and 1 for
    // Options.
    m_panels->addWidget(makeListsPanel());
    m_panels->addWidget(makeOptionsPanel());
    boxLayout->addWidget(m_panels);
    layout->addWidget(box, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setShortcut(QKeySequence::Cancel);
    // In a dialog, a focused auto-default button takes over the Return key. The sheet's other push
    // buttons turn this off so that Return stays with OK.
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(u"OK"_s, this);
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        if (m_onSave)
            m_onSave(m_draft.finished());
    });

    // Comes last because both calls use widgets that the two panel makers create.
    showPanel(ScriptAssistSettingsDraft::Panel::Lists);
    refreshLists();
}

QWidget* ScriptAssistSettingsView::makeListsPanel()
{
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(10);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_kindPicker = new QComboBox(panel);
    m_kindPicker->setFixedWidth(190);
    for (ScriptAssistListKind kind : ScriptAssistSettingsDraft::kinds())
        m_kindPicker->addItem(ScriptAssistSettingsDraft::title(kind));
    // Set before connecting, so showing the starting kind does not run the handler below.
    m_kindPicker->setCurrentIndex(int(ScriptAssistSettingsDraft::kinds().indexOf(m_draft.kind())));
    connect(m_kindPicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_refreshing || index < 0)
            return;
        m_draft.setKind(ScriptAssistSettingsDraft::kinds().at(index));
        refreshLists();
    });
    m_itemField = new QLineEdit(panel);
    m_itemField->setPlaceholderText(u"Selected item"_s);
    // textEdited fires for the writer's typing but not for setText(), so the refresh that puts the
    // capitals back into the field does not start another rename. With no item selected the draft
    // ignores the text, and the refresh empties the field again.
    connect(m_itemField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_draft.setSelectedItemText(text);
        refreshLists();
    });
    m_separatorLabel = new QLabel(u"Separator:"_s, panel);
    m_separatorField = new QLineEdit(panel);
    m_separatorField->setFixedWidth(56);
    connect(m_separatorField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_draft.setSeparator(text);
        // The draft may store something other than what was typed. Clearing the field under Scene
        // Intros stores ".", and the field then shows "." at once.
        if (m_separatorField->text() != m_draft.separator())
            m_separatorField->setText(m_draft.separator());
    });
    row->addWidget(m_kindPicker);
    row->addWidget(m_itemField, 1);
    row->addWidget(m_separatorLabel);
    row->addWidget(m_separatorField);
    layout->addLayout(row);

    m_list = new QListWidget(panel);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAlternatingRowColors(true);
    QFont rowFont = m_list->font();
    rowFont.setPointSizeF(13);
    rowFont.setWeight(QFont::Medium);
    m_list->setFont(rowFont);
    connect(m_list, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        if (m_refreshing)
            return;
        // The signal carries an empty text when no row is current, and an item renamed to nothing
        // is empty too; the row number tells the two apart.
        m_draft.setSelection(m_list->currentRow() >= 0 ? std::optional(text) : std::nullopt);
        // Only the field and the Delete button need an update here. Calling refreshLists() would
        // clear and refill the list while it is still reporting its own change.
        refreshSelectionField();
    });
    layout->addWidget(m_list, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // Each action changes only the draft; the shared click handler then redraws the list, so a new
    // action needs no refresh of its own.
    const auto action = [&](const QString& title, std::function<void()> run) {
        auto* button = new QPushButton(title, panel);
        button->setAutoDefault(false);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(30);
        connect(button, &QPushButton::clicked, this, [this, run = std::move(run)] {
            run();
            refreshLists();
        });
        actions->addWidget(button, 1);
        return button;
    };
    action(u"New"_s, [this] { m_draft.addNewItem(); });
    action(u"Rebuild"_s, [this] { m_draft.rebuild(); });
    action(u"Alphabetize"_s, [this] { m_draft.alphabetize(); });
    // The one button that is kept, because its enabled state follows the selection.
    m_deleteButton = action(u"Delete"_s, [this] { m_draft.deleteSelection(); });
    layout->addLayout(actions);
    return panel;
}

QWidget* ScriptAssistSettingsView::makeOptionsPanel()
{
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 8);
    // This refers to the draft's own settings, so the handlers that capture it still write to the
    // draft after this method has returned.
    ScriptAssistSettings& settings = m_draft.settings();

    auto* matching = new QGroupBox(panel);
    auto* first = new QVBoxLayout(matching);
    first->addWidget(toggle(u"Scene Heading matching"_s, settings.sceneHeadingMatching, this));
    first->addWidget(toggle(u"Transition matching"_s, settings.transitionMatching, this));
    first->addWidget(toggle(u"Character matching"_s, settings.characterMatching, this));
    first->addWidget(toggle(u"Auto-guess next character name"_s, settings.autoGuessNextCharacterName, this));
    first->addWidget(
        toggle(u"Tab key transitions to character extension"_s, settings.tabKeyTransitionsToCharacterExtension, this));
    layout->addWidget(matching);

    auto* display = new QGroupBox(panel);
    auto* second = new QFormLayout(display);
    second->addRow(toggle(u"Show Script Assist window"_s, settings.showWindow, this));
    auto* mode = new QComboBox(display);
    mode->addItems({u"Prefix"_s, u"Contains"_s});
    mode->setCurrentIndex(settings.matchingMode == ScriptAssistMatchingMode::Contains ? 1 : 0);
    connect(mode, &QComboBox::currentIndexChanged, this, [&settings](int index) {
        settings.matchingMode = index == 1 ? ScriptAssistMatchingMode::Contains : ScriptAssistMatchingMode::Prefix;
    });
    second->addRow(u"Matching"_s, mode);
    auto* order = new QComboBox(display);
    order->addItems({u"Custom"_s, u"Alphabetical"_s, u"Document frequency"_s});
    // The row number is used as the enum's value in both directions, so the rows must keep the
    // order of ScriptAssistListOrder. The clamp turns -1, which a combo box reports when it has no
    // current row, into 0.
    order->setCurrentIndex(int(settings.listOrder));
    connect(order, &QComboBox::currentIndexChanged, this,
            [&settings](int index) { settings.listOrder = ScriptAssistListOrder(std::clamp(index, 0, 2)); });
    second->addRow(u"List order"_s, order);
    second->addRow(toggle(u"Sort characters by number of dialogues"_s, settings.sortCharactersByDialogueCount, this));
    layout->addWidget(display);
    layout->addStretch(1);
    return panel;
}

void ScriptAssistSettingsView::showPanel(ScriptAssistSettingsDraft::Panel panel)
{
    m_draft.setPanel(panel);
    const bool lists = panel == ScriptAssistSettingsDraft::Panel::Lists;
    m_listsButton->setChecked(lists);
    m_optionsButton->setChecked(!lists);
    m_panels->setCurrentIndex(lists ? 0 : 1);
    // The fixed size has to change before the enclosing window adjusts, or that window would fit
    // itself to the old height. Going from Lists to Options takes the sheet from 520 to 450.
    setFixedSize(sheetWidth, lists ? listsHeight : optionsHeight);
    // window() returns the view itself when it stands alone, and then there is nothing around it
    // to resize.
    if (QWidget* sheet = window(); sheet != this)
        sheet->adjustSize();
}

void ScriptAssistSettingsView::refreshLists()
{
    // Refilling the list changes its current row. Without this flag the handler could take that
    // for the writer's choice and overwrite the draft's selection before it is read below.
    m_refreshing = true;
    const ScriptAssistListKind kind = m_draft.kind();
    m_kindPicker->setCurrentIndex(int(ScriptAssistSettingsDraft::kinds().indexOf(kind)));
    const QStringList items = m_draft.items();
    m_list->clear();
    m_list->addItems(items);
    m_list->setAccessibleName(ScriptAssistSettingsDraft::title(kind) + u" Script Assist list"_s);
    const std::optional<QString>& selection = m_draft.selection();
    // With "INT" and "EXT" listed and "EXT" selected this picks row 1. A selection that is not in
    // the list gives -1, which leaves no row current.
    m_list->setCurrentRow(selection ? int(items.indexOf(*selection)) : -1);
    const bool separator = m_draft.showsSeparator();
    m_separatorLabel->setVisible(separator);
    m_separatorField->setVisible(separator);
    // setText() moves the cursor to the end, so a field that already shows the right text is left
    // alone.
    if (separator && m_separatorField->text() != m_draft.separator())
        m_separatorField->setText(m_draft.separator());
    m_deleteButton->setEnabled(m_draft.canDelete());
    m_refreshing = false;
    refreshSelectionField();
}

void ScriptAssistSettingsView::refreshSelectionField()
{
    const QString text = m_draft.selection().value_or(QString());
    m_deleteButton->setEnabled(m_draft.canDelete());
    if (m_itemField->text() == text)
        return;
    // Typing in lower case makes the draft's text differ from the field's, so the field is
    // rewritten while the writer is in it, and the cursor has to be put back by hand. The limit
    // covers a shorter text: a cursor at 8 lands at 3 when the new item is "DAY".
    const int cursor = m_itemField->cursorPosition();
    m_itemField->setText(text);
    m_itemField->setCursorPosition(std::min(cursor, int(text.size())));
}

QWidget* ScriptAssistSettingsView::make(ScreenplayDocumentView& view, std::function<void()> done)
{
    // A view without a document has nothing to edit, so callers must expect a null result.
    ScreenplayDocument* document = view.document();
    if (!document)
        return nullptr;
    // The document or the editor session may go while the sheet is open. These pointers then turn
    // null, OK skips that part, and done() still runs.
    const QPointer<ScreenplayDocument> target(document);
    const QPointer<ScreenplayEditorSession> session(&view.editorSession());
    auto save = [target, session, done](const ScriptAssistSettings& settings) {
        if (target)
            target->settings().updateScriptAssist(settings);
        // The text view is looked up when OK is pressed, not when the sheet opens, so the settings
        // go to the one the session has at that moment.
        if (ScreenplayTextView* text = session ? session->textView() : nullptr) {
            text->setScriptAssistSettings(settings);
            text->refreshScriptAssist();
        }
        done();
    };
    // The save handler holds its own copy of done, so the original can be moved in as the Cancel
    // handler. The sheet is returned without a parent, so the caller has to give it one or delete
    // it.
    return new ScriptAssistSettingsView(document->model().elements,
                                        document->model().scriptAssist.value_or(ScriptAssistSettings::defaults()),
                                        std::move(save), std::move(done));
}
