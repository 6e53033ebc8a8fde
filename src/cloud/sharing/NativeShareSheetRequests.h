#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// Asks the window of a newly shared script to open its share sheet. An id stays asked until a window takes
// it, so a window shown only after the request still opens the sheet, and only once. Those who ask and
// the windows' share buttons are handed the same book (the application's assembly owns it). Main thread only.
class NativeShareSheetRequests final : public QObject {
    Q_OBJECT

public:
    // Notes the id and posts "QuirewellShareSheetRequested" with it.
    void request(const QString& documentId);
    // The window's side: true, and the id forgotten, when it was asked for.
    bool take(const QString& documentId);
    const QSet<QString>& asked() const { return m_asked; }

Q_SIGNALS:
    // "QuirewellShareSheetRequested".
    void shareSheetRequested(const QString& documentId);

private:
    QSet<QString> m_asked;
};
