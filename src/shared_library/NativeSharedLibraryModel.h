#pragma once

#include "service/NativeAccessRequest.h"
#include "service/NativeSharedLibraryRow.h"
#include "service/NativeSharedNotice.h"
#include "shared_library/NativeAccessRequestLine.h"
#include "shared_library/NativeOpenedShared.h"
#include "shared_library/NativeSharedLibraryEntry.h"
#include "shared_library/NativeSharedNoticeLine.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The lists the shared-with-you views show, made from what the library fetched and opened. Pure functions:
// every text of a shared row or line is composed here.
namespace NativeSharedLibraryModel {

using Opened = QHash<QString, NativeOpenedShared>;
using Requests = QHash<QString, QList<NativeAccessRequest>>;

// One entry per row not in the trash, in row order.
QList<NativeSharedLibraryEntry> entries(const QList<NativeSharedLibraryRow>& rows, const Opened& opened,
                                        const QSet<QString>& unread);
// One entry per trashed row whose role is root.
QList<NativeSharedLibraryEntry> trashedEntries(const QList<NativeSharedLibraryRow>& rows, const Opened& opened);
// The entries of the "Shared with you" list: every role but root.
QList<NativeSharedLibraryEntry> sharedWithYou(const QList<NativeSharedLibraryEntry>& entries);
// Exactly one result per row: the one `opened` holds, else locked with a wrapped key and waiting without.
Opened settled(const QList<NativeSharedLibraryRow>& rows, const std::optional<Opened>& opened);
// The notices of one kind, newest first by their createdAt text; equal texts keep their order.
QList<NativeSharedNotice> accessNotices(const QList<NativeSharedNotice>& notices);
QList<NativeSharedNotice> sharedNotices(const QList<NativeSharedNotice>& notices);
QList<NativeAccessRequestLine> accessRequestLines(const QList<NativeSharedNotice>& notices, const Requests& requests,
                                                  const Opened& opened);
// At most three lines.
QList<NativeSharedNoticeLine> noticeLines(const QList<NativeSharedNotice>& notices,
                                          const QList<NativeSharedLibraryRow>& rows);

// A script this computer holds while the service cannot list it, from what the store knows of it: titled
// "A shared script", dated by its record's save (undated without one), locked, with why it does not open
// now (`why`), after a sentence saying so when its record is there but does not read.
NativeSharedLibraryEntry heldEntry(const QString& id, std::optional<qint64> savedAt, bool recordReads,
                                   const QString& why);

// What the row of one shared script shows, in any list of them: the symbol of its state, its title (in the
// secondary colour unless the script opens), the unread dot, and a line of details, each after its symbol if it
// has one: the status, or the page and word counts of an opened script; who shared it; its folder.
struct RowLook {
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
    // The time of its last change.
    QDateTime changedAt;
    friend bool operator==(const RowLook&, const RowLook&) = default;
};
RowLook rowLook(const NativeSharedLibraryEntry& entry, const std::optional<QString>& folderLabel);

// The moment of a service time stamp: with fractional seconds, else without; any other text (an empty one
// too) is the distant past, before every readable time.
QDateTime instant(const QString& timestamp);
// The entries of the "Shared with you" list, most recently updated first; equal moments keep their order.
QList<NativeSharedLibraryEntry> newestFirst(QList<NativeSharedLibraryEntry> entries);

// The texts.
inline const QString aSharedScript = QStringLiteral("A shared script");
inline const QString cannotOpenYet = QStringLiteral("A shared script this computer can't open yet");
inline const QString opensLater = QStringLiteral("Opens once someone else on this script has Quirewell open.");
inline const QString inTheTrash = QStringLiteral("In the trash for everyone.");
inline const QString copyUnreadable = QStringLiteral("This computer's copy of this script can't be read.");

} // namespace NativeSharedLibraryModel
