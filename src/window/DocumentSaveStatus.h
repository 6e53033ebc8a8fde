#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>

class ScreenplayDocument;

// The save-status item of a script window's status bar: where the script's latest changes stand. A
// shared script shows nothing here (its shared views say it); a cloud script bound to its sync shows
// the sync status; any other script its save-status text ("Edited", "Saved 10:42", "Not saved yet",
// "Saved locally") on one line, with the window's file help as its tooltip. It follows the document.
class DocumentSaveStatus : public QLabel {
    Q_OBJECT

public:
    enum class Kind { Nothing, SyncStatus, SaveStatus };

    struct Content {
        Kind kind = Kind::Nothing;
        QString text;
        QString toolTip;

        friend bool operator==(const Content&, const Content&) = default;
    };

    // What the item shows for `document` now.
    static Content content(const ScreenplayDocument& document, const QString& fileHelp);

    DocumentSaveStatus(ScreenplayDocument& document, QString fileHelp, QWidget* parent = nullptr);

    void setFileHelp(const QString& fileHelp);

private:
    void refresh();

    QPointer<ScreenplayDocument> m_document;
    QString m_fileHelp;
};
