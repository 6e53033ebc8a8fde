/*
 * Edits a list of replacement pairs in a table and mirrors three switches, with
 * AutocorrectPreferences holding the values. A keystroke in a cell passes from the delegate
 * through itemChanged to write(), which stores the whole list; replacementsChanged then runs
 * rebuildTable(). m_rebuilding marks changes the code itself makes to the table, so the item and
 * selection handlers ignore them. The selection is kept as an id in an optional that belongs to
 * the caller and is held by reference, so it must outlive this widget.
 */
#include "settings/window/NativeAutocorrectSettings.h"

#include "editor/AutocorrectPreferences.h"
#include "icons/SystemSymbol.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Cells are edited in place and every keystroke is written through at once, not when the cell closes.
class KeystrokeDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setPlaceholderText(index.column() == 0 ? QObject::tr("Misspelling") : QObject::tr("Correction"));
        // textEdited comes from the user's editing and not from setText(), so loading a cell's
        // text into the editor commits nothing. commitData makes the view store the text while the
        // editor stays open. The cast is needed because createEditor() is const and the signal is
        // not.
        connect(editor, &QLineEdit::textEdited, this,
                [this, editor] { Q_EMIT const_cast<KeystrokeDelegate*>(this)->commitData(editor); });
        return editor;
    }
};

// The button shows only an icon, so the help text also serves as the name a screen reader speaks.
QToolButton* symbolButton(const QString& symbol, const QString& help, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(SystemSymbol::icon(symbol));
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setFixedWidth(24);
    return button;
}

} // namespace

NativeAutocorrectSettings::NativeAutocorrectSettings(AutocorrectPreferences& preferences,
                                                     std::optional<QUuid>& selectedReplacementID, QWidget* parent)
    : QWidget(parent)
    , m_preferences(&preferences)
    , m_selected(selectedReplacementID)
{
    setObjectName(QStringLiteral("autocorrectSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_replace = new QCheckBox(tr("Replace text as you type"), this);
    QFont headline = m_replace->font();
    headline.setWeight(QFont::DemiBold);
    m_replace->setFont(headline);
    column->addWidget(m_replace);

    m_table = new QTableWidget(0, 2, this);
    m_table->setHorizontalHeaderLabels({tr("Replace"), tr("With")});
    m_table->setAccessibleName(tr("Replacements"));
    // Tab leaves the table for the buttons below it (the arrows walk its cells), not cell by cell.
    m_table->setTabKeyNavigation(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setFixedHeight(315);
    // The view does not take ownership of a delegate, so the table is made its parent and deletes
    // it.
    m_table->setItemDelegate(new KeystrokeDelegate(m_table));
    // Typing on a selected cell starts editing at once, as do a double click, a click on a cell
    // already selected and the platform's edit key.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                             | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    column->addWidget(m_table);

    auto* buttons = new QHBoxLayout;
    m_add = symbolButton(QStringLiteral("plus"), tr("Add replacement"), this);
    m_remove = symbolButton(QStringLiteral("minus"), tr("Remove selected replacement"), this);
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    column->addLayout(buttons);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    auto* heading = new QLabel(tr("Format Assistant"), this);
    heading->setFont(headline);
    column->addWidget(heading);
    m_scan = new QCheckBox(tr("Scan for format errors before printing"), this);
    m_ask = new QCheckBox(tr("Always ask me before printing"), this);
    column->addWidget(m_scan);
    column->addWidget(m_ask);
    column->addStretch();

    // These three switches listen to clicked, which setChecked() does not emit, so refresh() can
    // set them without storing anything.
    connect(m_replace, &QCheckBox::clicked, this, [this](bool on) {
        if (m_preferences)
            m_preferences->setReplaceTextAsYouType(on);
    });
    connect(m_scan, &QCheckBox::clicked, this, [this](bool on) {
        if (m_preferences)
            m_preferences->setFormatAssistantBeforePrinting(on);
    });
    connect(m_ask, &QCheckBox::clicked, this, [this](bool on) {
        if (m_preferences)
            m_preferences->setAlwaysAskBeforePrinting(on);
    });
    connect(m_add, &QToolButton::clicked, this, [this] {
        if (!m_preferences)
            return;
        const QUuid id = m_preferences->addReplacement();
        // select() finds the pair by its id and then needs its row in the table. It therefore runs
        // after the pair was added; a row the table lacks would leave nothing selected.
        select(id);
    });
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (m_preferences && m_selected)
            m_preferences->removeReplacement(*m_selected);
        // The id of a removed pair must not stay behind in the caller's optional, so the selection
        // is cleared and the remove button disabled.
        select(std::nullopt);
    });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        // clearSelection() and selectRow() in select() also raise this signal. Without the guard,
        // clearing would reset m_selected halfway through.
        if (m_rebuilding || !m_preferences)
            return;
        const QList<QTableWidgetItem*> picked = m_table->selectedItems();
        // Table rows and list entries share the same order, so the row number leads to the id. The
        // size check covers a table that for a moment has more rows than the list.
        const QList<AutocorrectReplacement>& rows = m_preferences->replacements();
        if (!picked.isEmpty() && picked.first()->row() < rows.size())
            m_selected = rows.at(picked.first()->row()).id;
        else
            m_selected.reset();
        m_remove->setEnabled(m_selected.has_value());
    });
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Filling cells in rebuildTable() raises itemChanged too. Without the guard each filled
        // cell would be written back while the table is only partly up to date.
        if (!m_rebuilding)
            write(item->row(), item->column(), item->text());
    });
    connect(&preferences, &AutocorrectPreferences::replacementsChanged, this, &NativeAutocorrectSettings::rebuildTable);
    connect(&preferences, &AutocorrectPreferences::replaceTextAsYouTypeChanged, this,
            &NativeAutocorrectSettings::refresh);
    connect(&preferences, &AutocorrectPreferences::formatAssistantBeforePrintingChanged, this,
            &NativeAutocorrectSettings::refresh);
    connect(&preferences, &AutocorrectPreferences::alwaysAskBeforePrintingChanged, this,
            &NativeAutocorrectSettings::refresh);
    // This ends in select(m_selected), which brings back the row picked before this widget was
    // created, provided its pair still exists.
    rebuildTable();
    refresh();
}

void NativeAutocorrectSettings::refresh()
{
    if (!m_preferences)
        return;
    m_replace->setChecked(m_preferences->replaceTextAsYouType());
    m_scan->setChecked(m_preferences->formatAssistantBeforePrinting());
    m_ask->setChecked(m_preferences->alwaysAskBeforePrinting());
    m_remove->setEnabled(m_selected.has_value());
}

void NativeAutocorrectSettings::rebuildTable()
{
    if (!m_preferences)
        return;
    const QList<AutocorrectReplacement>& rows = m_preferences->replacements();
    m_rebuilding = true;
    // A keystroke's write comes back here: cells already showing the text are left alone, so the cell
    // being edited keeps its cursor.
    if (m_table->rowCount() != rows.size())
        m_table->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        const QString texts[] = {rows[row].replace, rows[row].with};
        for (int column = 0; column < 2; ++column) {
            QTableWidgetItem* item = m_table->item(row, column);
            // item() returns null for a cell that was never filled, as in a newly added row.
            // setItem() hands the new item to the table, which deletes it.
            if (!item) {
                item = new QTableWidgetItem;
                m_table->setItem(row, column, item);
            }
            if (item->text() != texts[column])
                item->setText(texts[column]);
        }
    }
    m_rebuilding = false;
    // Row numbers may have shifted, so the selection is set again by id. This must come after the
    // filling, because select() clears m_rebuilding itself and would lift the guard too early.
    select(m_selected);
}

// Makes the pair with this id the selected one, wherever it now stands. If the pair at row 2 is
// selected and the pair at row 0 goes away, the search finds the same id at row 1. An empty id
// clears the selection.
void NativeAutocorrectSettings::select(const std::optional<QUuid>& id)
{
    // rebuildTable() passes m_selected itself, so id can refer to the very optional set here. For
    // that reason m_selected is reset only after the last use of id.
    m_selected = id;
    if (m_preferences) {
        m_rebuilding = true;
        m_table->clearSelection();
        const QList<AutocorrectReplacement>& rows = m_preferences->replacements();
        for (int row = 0; id && row < rows.size(); ++row) {
            if (rows[row].id == *id) {
                m_table->selectRow(row);
                break;
            }
        }
        // A selected row that is gone selects nothing.
        if (id && m_table->selectedItems().isEmpty())
            m_selected.reset();
        m_rebuilding = false;
    }
    m_remove->setEnabled(m_selected.has_value());
}

// Stores one cell's new text by replacing the whole list; a row outside the list is ignored.
void NativeAutocorrectSettings::write(int row, int column, const QString& text)
{
    if (!m_preferences || row < 0 || row >= m_preferences->replacements().size())
        return;
    // Works on a copy, so the preferences see the change only through setReplacements(). Typing
    // the last letter of "teh" in row 1, column 0 sets rows[1].replace to "teh" and leaves its
    // correction and the other pairs as they were.
    QList<AutocorrectReplacement> rows = m_preferences->replacements();
    (column == 0 ? rows[row].replace : rows[row].with) = text;
    m_preferences->setReplacements(rows);
}
