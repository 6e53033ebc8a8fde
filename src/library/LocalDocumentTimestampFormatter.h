#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A modification time as a library row shows it, and when that text changes next.
struct LocalDocumentTimestampPresentation {
    std::optional<QDateTime> nextRefresh; // none when the text never changes by itself
    QString text;

    friend bool operator==(const LocalDocumentTimestampPresentation&,
                           const LocalDocumentTimestampPresentation&) = default;
};

// Describes a modification time relative to the present in the application's locale: "now" within
// the first minute (a time in the future included), then minutes, hours and days ago ("5 min. ago",
// "yesterday"), counted in whole units from the modification, and from a week on the date ("Nov 14,
// 2023"). LocalDocumentItem::distantPast() is "Unknown date". Pure; safe from any thread.
namespace LocalDocumentTimestampFormatter {

LocalDocumentTimestampPresentation presentation(const QDateTime& modifiedAt, const QDateTime& relativeTo);

} // namespace LocalDocumentTimestampFormatter
