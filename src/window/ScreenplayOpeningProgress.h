#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

class QProgressDialog;
class ScreenplayDocumentController;

// The progress window of a script being imported from a Word or PDF file. The import runs in the
// background; the controller relays its page counts here, and the window shows them until the opening
// ends. It appears only once an import has run for `showAfter`, so quick imports open without it. The
// window has no Cancel button and blocks nothing: the application stays usable meanwhile.
// Main thread only.
class ScreenplayOpeningProgress : public QObject {
    Q_OBJECT

public:
    explicit ScreenplayOpeningProgress(ScreenplayDocumentController& controller,
                                       std::chrono::milliseconds showAfter = std::chrono::milliseconds(400),
                                       QObject* parent = nullptr);
    ~ScreenplayOpeningProgress() override;

    // The progress window of the file at `path` while it opens, shown or not yet; else none.
    QProgressDialog* window(const QString& path) const;

private:
    void progressed(const QString& path, int done, int total);
    void finished(const QString& path);

    std::chrono::milliseconds m_showAfter;
    QHash<QString, QPointer<QProgressDialog>> m_windows;
};
