#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QWidget;

// What the library window lists of the scripts shared with the writer, and does with them. The
// shared-with-you library implements it; until it does, the default lists nothing and does nothing,
// so no shared row, count or sidebar entry shows.
class SharedWithYouSource : public QObject {
    Q_OBJECT

public:
    struct Entry {
        QString id;
        QString updatedAt; // ISO 8601, with or without fractional seconds
        std::optional<QString> folderId;
        bool trashed = false;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // What the cloud list's row of one shared script shows: the symbol of its state, its title (in the
    // secondary colour when muted) with the unread dot, and the line of details, each after its symbol if it
    // has one. The list adds what it decides itself: Restore for a trashed script, the progress of the one
    // opening, else the time of its last change.
    struct Row {
        struct Detail {
            QString symbol;
            QString text;
            friend bool operator==(const Detail&, const Detail&) = default;
        };

        QString symbol;
        QString title;
        bool muted = false;
        bool unread = false;
        QList<Detail> details;
        QDateTime changedAt;
        // Its key is not open on this computer: while encryption here is locked, unlocking is what opens it.
        bool locked = false;
        friend bool operator==(const Row&, const Row&) = default;
    };

    using QObject::QObject;

    // Collaboration is on for the signed-in account.
    virtual bool enabled() const { return false; }
    virtual QList<Entry> entries() const { return {}; }
    virtual QList<Entry> trashed() const { return {}; }
    virtual std::optional<QString> openingId() const { return std::nullopt; }
    // The list is on screen (refreshes and key work run while it is) or not.
    virtual void setShowing(bool) {}
    virtual void open(const Entry&) {}
    virtual void restore(const QString&) {}
    // The row of one shared script, with its folder's name among the details when given; none lists no row.
    virtual std::optional<Row> entryRow(const Entry&, const std::optional<QString>& /*folderLabel*/) const
    {
        return std::nullopt;
    }
    // The "Shared with you" pane and the sidebar row's label; none: an empty pane and a plain sidebar row.
    virtual QWidget* makePane(QWidget* /*parent*/) { return nullptr; }
    virtual QWidget* makeSidebarLabel(QWidget* /*parent*/) { return nullptr; }
    // The lines of requests to join the writer's scripts and of new shares, and the sentence of the last
    // opening that failed, each hiding itself while it has nothing to say; none: nothing is placed.
    virtual QWidget* makeNoticeLines(QWidget* /*parent*/) { return nullptr; }
    virtual QWidget* makeOpenMessage(QWidget* /*parent*/) { return nullptr; }

Q_SIGNALS:
    // Any of the above changed.
    void changed();
};
