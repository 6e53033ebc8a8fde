#pragma once

#include "recovery/RecoveryDocument.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// A script file that did not open (empty, damaged, unreadable) as the Earlier Versions window sees it: the
// file whose kept versions the window lists, under the id those versions were kept by. Nothing can be put
// back into it, so the window only opens versions as copies. Main thread only.
class UnopenedScriptFile final : public RecoveryDocument {
public:
    UnopenedScriptFile(const QString& path, const QString& documentID);

    // The window that lists this file's versions: raised by showWindows(), closed by
    // closeEarlierVersionsWindow().
    void setWindow(QWidget* window) { m_window = window; }

    QuirewellDocumentModel model() const override;
    bool isEdited() const override { return false; }
    bool canEdit() const override { return false; }
    QString versionTitle() const override;
    QString displayName() const override;
    QString filePath() const override { return m_path; }
    bool keepsCopiesSealed() const override { return false; }
    bool restoreContent(const QuirewellDocumentModel&, const QString&) override { return false; }
    void showWindows() override;
    void closeEarlierVersionsWindow() override;

private:
    QString m_path;
    QString m_documentID;
    QPointer<QWidget> m_window;
};
