#include "shared_sheet/SharedMemberList.h"

#include "shared_sheet/SharedMemberRow.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

namespace {

// What a row's height depends on: its notices (the key notice names the member and wraps) and what
// stands at its end (the role as text or as a menu button), which leaves the rest its width.
QString look(const NativeShareSheetRow& row)
{
    const bool keyNotice = row.keyReset && !row.pending;
    return QStringLiteral("%1|%2|%3|%4")
        .arg(row.inviterGone ? u'i' : u'-')
        .arg(row.actions.isEmpty() ? u'-' : u'm')
        .arg(row.roleLabel, keyNotice ? row.name : QString());
}

} // namespace

SharedMemberList::SharedMemberList(int rowWidth, int tallest, Act act, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_rowWidth(rowWidth)
    , m_tallest(tallest)
    , m_act(std::move(act))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(22);
    // A stop of Tab (the keys scroll it, making the rows further down), so it needs a name.
    setAccessibleName(QStringLiteral("People with access"));
    m_tops = {verticalMargin};
}

SharedMemberList::~SharedMemberList() = default;

int SharedMemberList::contentHeight() const
{
    return m_tops.last() + verticalMargin;
}

QList<SharedMemberRow*> SharedMemberList::madeRows() const
{
    QList<int> indexes = m_made.keys();
    std::sort(indexes.begin(), indexes.end());
    QList<SharedMemberRow*> made;
    made.reserve(indexes.size());
    for (const int index : std::as_const(indexes))
        made.append(m_made.value(index));
    return made;
}

bool SharedMemberList::menuOpen() const
{
    return std::ranges::any_of(m_made,
                               [](const SharedMemberRow* row) { return row->menu() && row->menu()->isVisible(); });
}

int SharedMemberList::measure(const NativeShareSheetRow& row)
{
    const QString key = look(row);
    if (const auto known = m_heights.constFind(key); known != m_heights.cend())
        return *known;
    // A row of this look, laid out at the rows' width and let go.
    SharedMemberRow sample(row, false, {});
    const int height =
        std::max(sample.minimumHeight(),
                 sample.hasHeightForWidth() ? sample.heightForWidth(m_rowWidth) : sample.sizeHint().height());
    m_heights.insert(key, height);
    return height;
}

SharedMemberRow* SharedMemberList::make(const NativeShareSheetRow& row)
{
    const Act act = m_act;
    return new SharedMemberRow(
        row, m_busy,
        [act, row](NativeMemberAction action) {
            if (act)
                act(row, action);
        },
        viewport());
}

void SharedMemberList::setRows(QList<NativeShareSheetRow> rows, bool busy)
{
    const bool busyChanged = busy != m_busy;
    m_busy = busy;
    // Widgets whose row stays as it was are kept; the rest go at the next turn (the row whose menu chose
    // an action may still be on the stack).
    for (auto made = m_made.begin(); made != m_made.end();) {
        const int index = made.key();
        if (!busyChanged && index < rows.size() && rows.at(index) == made.value()->row()) {
            ++made;
            continue;
        }
        made.value()->hide();
        made.value()->deleteLater();
        made = m_made.erase(made);
    }
    m_rows = std::move(rows);
    m_current = std::min(m_current, int(m_rows.size()) - 1);
    m_tops.clear();
    m_tops.reserve(m_rows.size() + 1);
    int top = verticalMargin;
    for (const NativeShareSheetRow& row : std::as_const(m_rows)) {
        m_tops.append(top);
        top += measure(row);
    }
    m_tops.append(top);
    // As tall as its rows, up to the tallest; it scrolls beyond.
    setFixedHeight(std::min(contentHeight(), m_tallest));
    updateScrollBar();
    placeRows();
}

QSize SharedMemberList::shownSize() const
{
    // Until it is shown the viewport keeps its first size; the list's own rectangle is already right.
    if (!isVisible())
        return {m_rowWidth, contentsRect().height()};
    return viewport()->size();
}

void SharedMemberList::updateScrollBar()
{
    const int shown = shownSize().height();
    verticalScrollBar()->setPageStep(std::max(shown, 1));
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - shown));
}

void SharedMemberList::placeRows()
{
    const int scrolled = verticalScrollBar()->value();
    const QSize size = shownSize();
    const int shown = std::max(size.height(), 1);
    // The rows whose span meets [scrolled, scrolled + shown).
    const auto rowAt = [this](int y) {
        const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend() - 1, y);
        return int(std::max<qsizetype>(0, (after - m_tops.cbegin()) - 1));
    };
    const int first = m_rows.isEmpty() ? 0 : rowAt(scrolled);
    const int last = m_rows.isEmpty() ? -1 : std::min(int(m_rows.size()) - 1, rowAt(scrolled + shown - 1));
    for (auto made = m_made.begin(); made != m_made.end();) {
        const int index = made.key();
        const bool menu = made.value()->menu() && made.value()->menu()->isVisible();
        if ((index >= first && index <= last) || menu) {
            ++made;
            continue;
        }
        made.value()->hide();
        made.value()->deleteLater();
        made = m_made.erase(made);
    }
    for (int index = first; index <= last; ++index) {
        SharedMemberRow*& row = m_made[index];
        if (!row)
            row = make(m_rows.at(index));
        row->setGeometry(0, m_tops.at(index) - scrolled, size.width(), m_tops.at(index + 1) - m_tops.at(index));
        row->show();
    }
    // The rows' role buttons follow the list in the keyboard's order, row by row: a row made as it scrolls
    // in would otherwise join the window's chain at its end, after the sheet's last button.
    QWidget* previous = this;
    for (int index = first; index <= last; ++index) {
        if (QToolButton* button = m_made.value(index)->roleButton()) {
            QWidget::setTabOrder(previous, button);
            previous = button;
        }
    }
}

void SharedMemberList::scrollContentsBy(int, int)
{
    placeRows();
}

void SharedMemberList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
    placeRows();
}

void SharedMemberList::setCurrent(int index)
{
    if (m_rows.isEmpty())
        return;
    m_current = std::clamp(index, 0, int(m_rows.size()) - 1);
    // Scrolled into view, whole.
    QScrollBar* bar = verticalScrollBar();
    const int top = m_tops.at(m_current);
    const int bottom = m_tops.at(m_current + 1);
    const int shown = shownSize().height();
    if (top < bar->value())
        bar->setValue(top - verticalMargin);
    else if (bottom > bar->value() + shown)
        bar->setValue(bottom + verticalMargin - shown);
    viewport()->update();
}

void SharedMemberList::openCurrentMenu()
{
    SharedMemberRow* row = m_made.value(m_current);
    QToolButton* role = row ? row->roleButton() : nullptr;
    if (!role || !role->isEnabled() || !row->menu())
        return;
    row->menu()->popup(role->mapToGlobal(QPoint(0, role->height())));
}

void SharedMemberList::keyPressEvent(QKeyEvent* event)
{
    if (!(event->modifiers() & ~Qt::KeypadModifier)) {
        switch (event->key()) {
        case Qt::Key_Down:
            setCurrent(m_current + 1);
            event->accept();
            return;
        case Qt::Key_Up:
            setCurrent(m_current < 0 ? 0 : m_current - 1);
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            openCurrentMenu();
            event->accept();
            return;
        default:
            break;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void SharedMemberList::paintEvent(QPaintEvent*)
{
    if (!hasFocus() || m_current < 0 || m_current >= m_rows.size())
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = palette().color(QPalette::Active, QPalette::Highlight);
    tint.setAlphaF(0.18f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    const int scrolled = verticalScrollBar()->value();
    const QRect row(0, m_tops.at(m_current) - scrolled, viewport()->width(),
                    m_tops.at(m_current + 1) - m_tops.at(m_current));
    painter.drawRoundedRect(QRectF(row).adjusted(4, 0, -4, 0), 5, 5);
}

void SharedMemberList::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void SharedMemberList::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
