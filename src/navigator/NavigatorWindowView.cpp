#include "navigator/NavigatorWindowView.h"

#include "icons/SystemSymbol.h"
#include "navigator/InspectorStyle.h"
#include "navigator/NavigatorColumnLayout.h"
#include "navigator/NavigatorTab.h"
#include "navigator/NavigatorTabStrip.h"
#include "navigator/NavigatorWindowModel.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QShowEvent>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int cellGap = 12;

// The column's frame: its width plus the gap that follows it in the row.
int columnWidth(const NavigatorColumnDefinition& column)
{
    return int(column.width) + cellGap;
}

QPixmap dot(const QColor& color)
{
    QPixmap pixmap(9, 9);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 9, 9));
    return pixmap;
}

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

    m_table = new QTableWidget(this);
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
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int) {
        rowClicked(row);
        m_table->clearSelection();
    });
    // The column header row is no place for the keyboard.
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (row == 0 && m_table->rowCount() > 1)
            m_table->setCurrentCell(1, std::max(column, 0));
    });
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
    if (!isVisible() && m_shown.tab >= 0) {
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
    const QList<NavigatorColumnDefinition>& columns = NavigatorColumnLayout::of(tab);
    const QFont headerFont = InspectorStyle::font(InspectorStyle::TextStyle::caption, QFont::DemiBold);
    const QColor headerColor = InspectorStyle::secondary(*this);

    QList<QStringList> cells;
    QList<std::optional<QColor>> dots;
    std::optional<QString> message;
    QList<int> twoLineColumns;
    if (tab == NavigatorTab::worthALook) {
        const NavigatorInsightContent content = m_model.insightContent();
        message = content.message;
        cells = content.rows;
        dots.resize(cells.size());
        twoLineColumns = {1};
    } else {
        for (const NavigatorWindowModel::Row& row : m_model.rows(tab)) {
            cells.append(row.cells);
            dots.append(row.dot);
        }
    }

    Shown shown{int(tab), cells, dots, message};
    if (shown == m_shown) {
        m_rendering = false;
        return;
    }
    // The same table with other values in some of its rows (a letter changed a scene's words): only
    // those cells change, so a long script's table is not made again after every pause.
    if (shown.tab == m_shown.tab && !message && !m_shown.message && cells.size() == m_shown.cells.size()
        && m_table->rowCount() == cells.size() + 1 && m_table->columnCount() == columns.size()) {
        for (qsizetype r = 0; r < cells.size(); ++r) {
            if (cells[r] == m_shown.cells[r] && dots[r] == m_shown.dots[r])
                continue;
            for (int c = 0; c < columns.size(); ++c) {
                QTableWidgetItem* item = m_table->item(int(r + 1), c);
                if (!item)
                    continue;
                item->setText(cells[r].value(c));
                if (c == 0)
                    item->setIcon(dots[r] ? QIcon(dot(*dots[r])) : QIcon());
            }
        }
        m_shown = std::move(shown);
        m_rendering = false;
        return;
    }
    m_shown = std::move(shown);

    const int keyboardRow = m_table->hasFocus() ? m_table->currentRow() : -1;
    m_table->clear();
    // clear() keeps spans: a message row's would hide the next tab's first row.
    m_table->clearSpans();
    m_table->setColumnCount(int(columns.size()));
    m_table->setRowCount(int(1 + (message ? 1 : cells.size())));
    // The header row is the table's first row; the hidden header names the columns for screen readers.
    QStringList labels;
    for (const NavigatorColumnDefinition& column : columns)
        labels.append(column.label);
    m_table->setHorizontalHeaderLabels(labels);
    m_table->setAccessibleName(NavigatorTabs::label(tab));
    for (int c = 0; c < columns.size(); ++c) {
        m_table->setColumnWidth(c, columnWidth(columns[c]));
        auto* header = new QTableWidgetItem(columns[c].label);
        header->setFont(headerFont);
        header->setForeground(headerColor);
        header->setTextAlignment(columns[c].alignment | Qt::AlignVCenter);
        header->setFlags(Qt::ItemIsEnabled);
        if (tab != NavigatorTab::worthALook)
            header->setBackground(InspectorStyle::controlBackground(*this));
        m_table->setItem(0, c, header);
    }
    if (message) {
        auto* item = new QTableWidgetItem(*message);
        item->setForeground(headerColor);
        m_table->setItem(1, 0, item);
        m_table->setSpan(1, 0, 1, int(columns.size()));
    }
    for (int r = 0; !message && r < cells.size(); ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[r].value(c));
            item->setTextAlignment(columns[c].alignment | Qt::AlignVCenter);
            if (c == 0 && dots[r])
                item->setIcon(QIcon(dot(*dots[r])));
            m_table->setItem(r + 1, c, item);
        }
        if (!twoLineColumns.isEmpty())
            m_table->setRowHeight(r + 1, 40);
    }
    m_table->setWordWrap(!twoLineColumns.isEmpty());
    if (keyboardRow > 0)
        m_table->setCurrentCell(std::min(keyboardRow, m_table->rowCount() - 1), 0);
    m_rendering = false;
}

bool NavigatorWindowView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched == m_table) {
        if (m_table->currentRow() < 1 && m_table->rowCount() > 1)
            m_table->setCurrentCell(1, 0);
        else if (m_table->currentRow() > 0)
            m_table->selectRow(m_table->currentRow());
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
        if (key->key() == Qt::Key_Down && m_table->rowCount() > 1) {
            m_table->setFocus(Qt::TabFocusReason);
            m_table->setCurrentCell(1, 0);
            return true;
        }
        if (enter) {
            if (m_table->rowCount() > 1)
                rowClicked(1);
            return true;
        }
    } else if (watched == m_table) {
        if (enter) {
            if (m_table->currentRow() > 0)
                rowClicked(m_table->currentRow());
            return true;
        }
        // Up from the first row goes back to the search field.
        if (key->key() == Qt::Key_Up && m_table->currentRow() <= 1) {
            m_search->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NavigatorWindowView::rowClicked(int tableRow)
{
    const int position = tableRow - 1; // the header row does nothing
    if (position < 0)
        return;
    const NavigatorTab tab = m_model.tab();
    if (tab == NavigatorTab::worthALook) {
        m_model.selectInsight(position);
        return;
    }
    const QList<NavigatorWindowModel::Row> rows = m_model.rows(tab);
    if (position < rows.size() && rows[position].target)
        m_model.jump(*rows[position].target);
}

void NavigatorWindowView::clickRow(int row)
{
    rowClicked(row + 1);
}
