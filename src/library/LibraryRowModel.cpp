#include "library/LibraryRowModel.h"

#include "library/LocalDocumentTimestampFormatter.h"
#include "platform/NativeSharedClock.h"
#include "window/NativeScriptLocationLabel.h"

LibraryRowModel::LibraryRowModel(std::shared_ptr<NativeSharedClock> clock, QObject* parent)
    : ListRowModel(parent)
    , m_wake(std::move(clock), [this] { wake(); })
    , m_referenceDate(m_wake.clock().now())
{}

LibraryRowModel::~LibraryRowModel() = default;

void LibraryRowModel::setRows(QList<Row> rows)
{
    // Rows are written against the present, as the writer would read them now.
    m_referenceDate = m_wake.clock().now();
    m_nextChange = writeTimes(rows);
    changeRowsTo(m_rows, rows, rowSteps());
    if (m_showing)
        m_wake.schedule(m_nextChange);
}

int LibraryRowModel::rowOf(const QString& id) const
{
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].id == id)
            return int(row);
    }
    return -1;
}

bool LibraryRowModel::isWaiting() const
{
    return m_wake.isWaiting();
}

void LibraryRowModel::setShowing(bool showing)
{
    if (showing == m_showing)
        return;
    m_showing = showing;
    // Off screen nothing wakes; back on screen a change that fell due meanwhile wakes at once, telling only the
    // rows whose text it changed.
    if (!showing)
        m_wake.cancel();
    else if (m_nextChange && *m_nextChange <= m_wake.clock().now())
        wake();
    else
        m_wake.schedule(m_nextChange);
}

std::optional<QDateTime> LibraryRowModel::writeTimes(QList<Row>& rows) const
{
    std::optional<QDateTime> earliest;
    for (Row& row : rows) {
        // An opening row shows progress, a trashed one its Restore button.
        if (row.opening || row.offersRestore) {
            row.timeText.clear();
            continue;
        }
        const LocalDocumentTimestampPresentation shown =
            LocalDocumentTimestampFormatter::presentation(row.modifiedAt, m_referenceDate);
        row.timeText = shown.text;
        if (shown.nextRefresh && (!earliest || *shown.nextRefresh < *earliest))
            earliest = shown.nextRefresh;
    }
    return earliest;
}

void LibraryRowModel::wake()
{
    m_referenceDate = m_wake.clock().now();
    QList<Row> rows = m_rows;
    m_nextChange = writeTimes(rows);
    // Only the times moved: the rows whose text changed are told, one run at a time.
    changeRowsTo(m_rows, rows, rowSteps());
    m_wake.schedule(m_nextChange);
}

int LibraryRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LibraryRowModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    case Qt::AccessibleTextRole:
        return row.accessibleName;
    case Qt::ToolTipRole:
        // What the place means, shown where the pointer rests on it.
        return row.location ? QVariant(NativeScriptLocationLabel::content(*row.location).toolTip) : QVariant();
    case Qt::AccessibleDescriptionRole:
        return row.accessibleDescription.isEmpty() ? QVariant() : QVariant(row.accessibleDescription);
    case IdRole:
        return row.id;
    case SymbolRole:
        return row.symbol;
    case MutedRole:
        return row.muted;
    case LocationRole:
        return row.location ? QVariant(int(*row.location)) : QVariant();
    case DetailRole:
        return row.detail;
    case CaptionTextsRole: {
        QStringList texts;
        for (const Caption& caption : row.captions)
            texts.append(caption.text);
        return texts;
    }
    case CaptionSymbolsRole: {
        QStringList symbols;
        for (const Caption& caption : row.captions)
            symbols.append(caption.symbol);
        return symbols;
    }
    case MarksNotEncryptedRole:
        return row.marksNotEncrypted;
    case ModifiedAtRole:
        return row.modifiedAt;
    case TimeTextRole:
        return row.timeText;
    case OpeningRole:
        return row.opening;
    case UnreadRole:
        return row.unread;
    case RestoreRole:
        return row.offersRestore;
    default:
        return {};
    }
}

Qt::ItemFlags LibraryRowModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A row that does not answer now (a cloud script while another opens) stays in the list, out of reach.
    return m_rows[index.row()].enabled ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsSelectable;
}
