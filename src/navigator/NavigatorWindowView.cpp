#include "navigator/NavigatorWindowView.h"

#include "icons/SystemSymbol.h"
#include "navigator/InspectorStyle.h"
#include "navigator/NavigatorColumnLayout.h"
#include "navigator/NavigatorTab.h"
#include "navigator/NavigatorTabStrip.h"
#include "navigator/NavigatorTableModel.h"
#include "navigator/NavigatorWindowModel.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int cellGap = 12;

// The column's frame: its width plus the gap that follows it in the row.
int columnWidth(const NavigatorColumnDefinition& column)
{
    return int(column.width) + cellGap;
}

// The Worth a Look rows hold two lines of their second column.
constexpr int twoLineRowHeight = 40;

} // namespace

NavigatorWindowView::NavigatorWindowView(NavigatorWindowModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* bar = InspectorStyle::makeBar(*this, this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 12, 12, 12);
    barLayout->setSpacing(18);

    // The segmented tab control ("Navigator"): one segment per tab, symbol and label.
    auto* segments = new NavigatorTabStrip(bar);
    segments->setAccessibleName(QStringLiteral("Navigator"));
    segments->setMaximumWidth(560);
    auto* segmentLayout = new QHBoxLayout(segments);
    segmentLayout->setContentsMargins(0, 0, 0, 0);
    segmentLayout->setSpacing(0);
    // One tab is checked at a time, as the model says (showTabChecked()); a button group would take all
    // but the checked one out of Tab's round.
    for (NavigatorTab tab : NavigatorTabs::allCases()) {
        auto* button = new NavigatorTabButton(segments);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIcon(SystemSymbol::icon(NavigatorTabs::symbol(tab)));
        button->setText(NavigatorTabs::label(tab));
        button->setObjectName(NavigatorTabs::rawValue(tab));
        segmentLayout->addWidget(button);
        m_tabs.append(button);
        connect(button, &QToolButton::clicked, this, [this, tab] {
            m_model.setTab(tab);
            showTabChecked();
        });
    }
    barLayout->addWidget(segments);
    barLayout->addStretch(1);
    m_search = new QLineEdit(bar);
    m_search->setPlaceholderText(QStringLiteral("Search"));
    // A placeholder is gone once the writer types: the field keeps its name for screen readers.
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->setFixedWidth(220);
    m_search->setClearButtonEnabled(true);
    // Named as the find bar names its clear buttons.
    for (QAbstractButton* clear : m_search->findChildren<QAbstractButton*>())
        clear->setAccessibleName(QStringLiteral("Clear Search"));
    barLayout->addWidget(m_search);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);

    m_rows = new NavigatorTableModel(this);
    m_table = new QTableView(this);
    m_table->setModel(m_rows);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setMinimumSectionSize(22);
    m_table->verticalHeader()->setDefaultSectionSize(24);
    // The keyboard's row shows as a selection while the table has the focus; no list keeps one.
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::StrongFocus);
    // Tab leaves the table for the next control instead of walking its cells.
    m_table->setTabKeyNavigation(false);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setFrameShape(QFrame::NoFrame);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(divider);
    // The inset list: the rows stand clear of the window's edges.
    auto* inset = new QWidget(this);
    auto* insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(12, 8, 12, 0);
    insetLayout->addWidget(m_table);
    m_table->setParent(inset);
    layout->addWidget(inset, 1);
    setTabOrder(m_search, m_table);
    m_search->installEventFilter(this);
    m_table->installEventFilter(this);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_model.setQuery(text); });
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        rowClicked(index.row());
        m_table->clearSelection();
    });
    // The column header row is no place for the keyboard.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.row() == 0 && m_rows->rowCount() > 1)
            m_table->setCurrentIndex(m_rows->index(1, std::max(current.column(), 0)));
    });
    // Rows coming or going put the keyboard's row back where it was, by position, while the table has the
    // keyboard, and off the table otherwise: the next time the keyboard comes in it starts at the first row.
    const auto keepKeyboardRow = [this] { m_keyboardRow = m_table->hasFocus() ? m_table->currentIndex().row() : -1; };
    connect(m_rows, &QAbstractItemModel::modelAboutToBeReset, this, keepKeyboardRow);
    connect(m_rows, &QAbstractItemModel::rowsAboutToBeInserted, this, keepKeyboardRow);
    connect(m_rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, keepKeyboardRow);
    connect(m_rows, &QAbstractItemModel::modelReset, this, &NavigatorWindowView::tableReset);
    connect(m_rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        rowsInserted(first, last);
        restoreKeyboardRow();
    });
    connect(m_rows, &QAbstractItemModel::rowsRemoved, this, &NavigatorWindowView::restoreKeyboardRow);
    connect(&m_model, &NavigatorWindowModel::changed, this, &NavigatorWindowView::render);
    render();
}

void NavigatorWindowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_stale)
        render();
    // The keyboard starts in the search field whenever the navigator opens: typing narrows the rows, Down
    // goes into them. Left alone, the window would give it to the first tab button, where keys do nothing.
    if (!event->spontaneous())
        m_search->setFocus(Qt::OtherFocusReason);
}

void NavigatorWindowView::showTabChecked()
{
    // A click on the tab shown leaves it shown.
    for (qsizetype index = 0; index < m_tabs.size(); ++index)
        m_tabs[index]->setChecked(index == int(m_model.tab()));
}

void NavigatorWindowView::render()
{
    // A hidden navigator catches up when it shows again, so typing costs it nothing meanwhile.
    if (!isVisible() && m_rows->hasContent()) {
        m_stale = true;
        return;
    }
    if (m_rendering)
        return;
    m_rendering = true;
    m_stale = false;
    showTabChecked();
    if (m_search->text() != m_model.query())
        m_search->setText(m_model.query());

    const NavigatorTab tab = m_model.tab();
    NavigatorTableModel::HeaderLook header{InspectorStyle::font(InspectorStyle::TextStyle::caption, QFont::DemiBold),
                                           InspectorStyle::secondary(*this), std::nullopt};
    QList<NavigatorTableModel::Row> rows;
    std::optional<QString> message;
    if (tab == NavigatorTab::worthALook) {
        NavigatorInsightContent content = m_model.insightContent();
        message = std::move(content.message);
        rows.reserve(content.rows.size());
        for (QStringList& cells : content.rows)
            rows.append(NavigatorTableModel::Row{std::move(cells), std::nullopt, std::nullopt});
    } else {
        header.background = InspectorStyle::controlBackground(*this);
        rows = m_model.rows(tab);
    }
    // The model passes on only the rows that differ from those shown (a letter changed a scene's words),
    // so a long script's table is not made again after every pause.
    m_rows->setContent(tab, NavigatorColumnLayout::of(tab), std::move(rows), std::move(message), header);
    m_rendering = false;
}

void NavigatorWindowView::tableReset()
{
    const NavigatorTab tab = m_rows->tab();
    const QList<NavigatorColumnDefinition>& columns = m_rows->columns();
    m_table->setAccessibleName(NavigatorTabs::label(tab));
    // A message line spans the table; no other row does.
    m_table->clearSpans();
    for (int c = 0; c < columns.size(); ++c)
        m_table->setColumnWidth(c, columnWidth(columns[c]));
    if (m_rows->message())
        m_table->setSpan(1, 0, 1, int(columns.size()));
    const bool twoLines = tab == NavigatorTab::worthALook;
    m_table->setWordWrap(twoLines);
    if (!m_rows->message() && m_rows->rowCount() > 1)
        rowsInserted(1, m_rows->rowCount() - 1);
    restoreKeyboardRow();
}

void NavigatorWindowView::restoreKeyboardRow()
{
    if (m_keyboardRow > 0 && m_rows->rowCount() > 1)
        m_table->setCurrentIndex(m_rows->index(std::min(m_keyboardRow, m_rows->rowCount() - 1), 0));
    else
        m_table->setCurrentIndex({});
    m_keyboardRow = -1;
}

void NavigatorWindowView::rowsInserted(int first, int last)
{
    if (m_rows->tab() != NavigatorTab::worthALook || m_rows->message())
        return;
    for (int row = first; row <= last; ++row)
        m_table->setRowHeight(row, twoLineRowHeight);
}

bool NavigatorWindowView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched == m_table) {
        const int current = m_table->currentIndex().row();
        if (current < 1 && m_rows->rowCount() > 1)
            m_table->setCurrentIndex(m_rows->index(1, 0));
        else if (current > 0)
            m_table->selectRow(current);
    } else if (event->type() == QEvent::FocusOut && watched == m_table) {
        m_table->clearSelection();
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QWidget::eventFilter(watched, event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == m_search) {
        // Down goes into the rows; Return goes to the first row the search keeps.
        if (key->key() == Qt::Key_Down && m_rows->rowCount() > 1) {
            m_table->setFocus(Qt::TabFocusReason);
            m_table->setCurrentIndex(m_rows->index(1, 0));
            return true;
        }
        if (enter) {
            if (m_rows->rowCount() > 1)
                rowClicked(1);
            return true;
        }
    } else if (watched == m_table) {
        if (enter) {
            if (m_table->currentIndex().row() > 0)
                rowClicked(m_table->currentIndex().row());
            return true;
        }
        // Up from the first row goes back to the search field.
        if (key->key() == Qt::Key_Up && m_table->currentIndex().row() <= 1) {
            m_search->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NavigatorWindowView::rowClicked(int tableRow)
{
    const int position = tableRow - 1; // the header row does nothing
    if (position < 0 || tableRow >= m_rows->rowCount())
        return;
    if (m_rows->tab() == NavigatorTab::worthALook) {
        m_model.selectInsight(position);
        return;
    }
    if (m_rows->message())
        return;
    if (const std::optional<qint64> target = m_rows->rows()[position].target)
        m_model.jump(*target);
}

void NavigatorWindowView::clickRow(int row)
{
    rowClicked(row + 1);
}
