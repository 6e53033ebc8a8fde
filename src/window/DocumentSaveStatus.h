#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class NativeCloudSyncStatusLabel;
class QLabel;
class ScreenplayDocument;

// The save-status item of a script window's status bar: where the script's latest changes stand. A
// shared script shows nothing here (its shared views say it); a cloud script bound to its sync shows
// the sync status; any other script its save-status text ("Edited", "Saved 10:42", "Not saved yet",
// "Saved locally") on one line, with the window's file help as its tooltip. It follows the document.
// The sync status is a NativeCloudSyncStatusLabel whenever the binding is the cloud area's sync object.
class DocumentSaveStatus : public QWidget {
    Q_OBJECT

public:
    enum class Kind {
        Nothing,
        SyncStatus,
        SaveStatus
    };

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

    // The text shown now (the sync label's title while it stands here).
    QString text() const;
    // The sync label, while a cloud script's sync object shows here.
    NativeCloudSyncStatusLabel* syncLabel() const;

private:
    void refresh();

    QPointer<ScreenplayDocument> m_document;
    QLabel* m_text = nullptr;
    QPointer<NativeCloudSyncStatusLabel> m_syncLabel;
    QString m_fileHelp;
};
