#pragma once

#include "document/NativeScriptStorage.h"
#include "library/LocalDocumentTimestampWake.h"
#include "platform/ListRowChanges.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class NativeSharedClock;

// The rows of a library pane's list of scripts (Recent, and the cloud sources' list): what each row shows and
// what a screen reader hears of it. A Recent row names where its script lives and a short note after it; a row
// of the cloud list has captions, each with its symbol, and the mark of a script not yet encrypted; a script
// shared with the writer may show the unread dot, and one in the trash offers Restore. The modified times are written against one present, which moves on only at the moment some
// row's text changes (at most once a minute in the first hour, once an hour in the first day, once a day in the first
// week), and only the rows whose text changed are told; it moves on only while the rows are on screen, and at once
// when they come back on screen after a change fell due. setRows() tells the view only what moved (see
// platform/ListRowChanges.h). Main thread only.
class LibraryRowModel : public ListRowModel {
    Q_OBJECT

public:
    // Qt::DisplayRole is the title, Qt::ToolTipRole what the place of a Recent row means, and the accessible
    // roles what a screen reader hears of the row.
    enum Role {
        // "file:" and a path, "cloud:" or "shared:" and a document id (QString).
        IdRole = Qt::UserRole + 1,
        // The system symbol at the row's start (QString).
        SymbolRole,
        // The title drawn in the secondary colour (bool).
        MutedRole,
        // Where the script lives (NativeScriptStorage as int), only on Recent rows.
        LocationRole,
        // The note after the location (QString), empty for none.
        DetailRole,
        // The captions of a cloud row and their symbols, in order (QStringList each).
        CaptionTextsRole,
        CaptionSymbolsRole,
        // The "Not encrypted yet" mark ends the captions (bool).
        MarksNotEncryptedRole,
        // The modified time (QDateTime) and its text against the model's present (QString).
        ModifiedAtRole,
        TimeTextRole,
        // A progress indicator instead of the time (bool).
        OpeningRole,
        // The unread dot after the title (bool).
        UnreadRole,
        // A Restore button instead of the time (bool).
        RestoreRole,
    };

    struct Caption {
        QString symbol;
        QString text;
        friend bool operator==(const Caption&, const Caption&) = default;
    };

    struct Row {
        QString id;
        QString symbol;
        QString title;
        bool muted = false;
        std::optional<NativeScriptStorage> location;
        QString detail;
        QList<Caption> captions;
        bool marksNotEncrypted = false;
        QDateTime modifiedAt;
        bool opening = false;
        bool unread = false;
        bool offersRestore = false;
        bool enabled = true;
        QString accessibleName;
        QString accessibleDescription;
        // Filled by the model: the modified time's text against its present.
        QString timeText;
        friend bool operator==(const Row&, const Row&) = default;
    };

    explicit LibraryRowModel(std::shared_ptr<NativeSharedClock> clock, QObject* parent = nullptr);
    ~LibraryRowModel() override;

    const QList<Row>& rows() const { return m_rows; }
    void setRows(QList<Row> rows);
    // The row with `id`, or -1.
    int rowOf(const QString& id) const;

    // The moment taken as the present: when the rows were last set or the model last woke.
    QDateTime referenceDate() const { return m_referenceDate; }
    // Whether a wake-up for the next change of a time's text is pending.
    bool isWaiting() const;
    // Whether the rows are on screen (a bare model is): the times wake only while they are.
    bool isShowing() const { return m_showing; }
    void setShowing(bool showing);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Writes each row's time against the present; answers the earliest moment one of them changes.
    std::optional<QDateTime> writeTimes(QList<Row>& rows) const;
    void wake();

    LocalDocumentTimestampWake m_wake;
    bool m_showing = true;
    // The moment the next time's text changes, woken at while the rows are on screen.
    std::optional<QDateTime> m_nextChange;
    QDateTime m_referenceDate;
    QList<Row> m_rows;
};
