#pragma once

#include "platform/JSONValue.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One private cloud script as the service's library listing gives it (an element of the "documents"
// array of GET "/api/documents"). Read only: it is never written back to the service.
struct CloudLibraryDocument {
    std::optional<QString> archivedAt; // present for an archived script, which is not shown
    QString createdAt;                 // as the service sent it, never parsed
    std::optional<QString> folderId;   // changed in place after a move
    QString id;
    std::optional<qint64> pages;
    qint64 revision = 0;
    std::optional<QString> title;
    QDateTime updatedAt; // the distant past when its text reads as no internet date-time
    std::optional<qint64> words;
    std::optional<qint64> encVersion;
    std::optional<QString> wrappedDek;
    std::optional<QString> metaCt;

    // The record from a JSON object: nothing when a required key is missing or any key has the wrong
    // kind; an optional key that is missing or null is absent. An unreadable "updatedAt" never fails it.
    static std::optional<CloudLibraryDocument> read(const JSONValue* value);
    // An ISO 8601 internet date-time, with or without fractional seconds; else the distant past.
    static QDateTime updatedAtFrom(const QString& text);
    // 1 January of year 1, UTC: earlier than any time the service sends.
    static QDateTime distantPast();

    friend bool operator==(const CloudLibraryDocument&, const CloudLibraryDocument&) = default;
};
