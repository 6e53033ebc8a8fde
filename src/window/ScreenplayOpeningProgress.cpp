/*
 * Turns the controller's progress signals into one dialog per file path. The first report for a
 * path creates the dialog and starts its delay; each report then updates the bar and label, and
 * the finish signal removes the entry and closes the dialog. The map holds weak pointers, because
 * a dialog deletes itself once closed.
 */
#include "window/ScreenplayOpeningProgress.h"

#include "document/ScreenplayDocumentController.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

ScreenplayOpeningProgress::ScreenplayOpeningProgress(ScreenplayDocumentController& controller,
                                                     std::chrono::milliseconds showAfter, QObject* parent)
    : QObject(parent)
    , m_showAfter(showAfter)
{
    connect(&controller, &ScreenplayDocumentController::openingProgress, this, &ScreenplayOpeningProgress::progressed);
    connect(&controller, &ScreenplayDocumentController::openingFinished, this, &ScreenplayOpeningProgress::finished);
}

ScreenplayOpeningProgress::~ScreenplayOpeningProgress()
{
    // The dialogs have no parent, so they are deleted here; a pointer whose dialog is already gone
    // reads as null, and deleting null does nothing.
    for (const QPointer<QProgressDialog>& window : std::as_const(m_windows))
        delete window.data();
}

QProgressDialog* ScreenplayOpeningProgress::window(const QString& path) const
{
    return m_windows.value(path).data();
}

void ScreenplayOpeningProgress::progressed(const QString& path, int done, int total)
{
    QPointer<QProgressDialog>& window = m_windows[path];
    const QString name = QFileInfo(path).fileName();
    if (!window) {
        window = new QProgressDialog;
        window->setObjectName(u"openingProgress"_s);
        window->setWindowTitle(u"Importing “%1”"_s.arg(name));
        window->setWindowModality(Qt::NonModal);
        window->setCancelButton(nullptr);
        // The window's own timer would show it by the time estimate; it shows on the timer below instead.
        window->setAutoClose(false);
        // Without this, reaching the last page would reset the dialog before the opening has
        // ended.
        window->setAutoReset(false);
        window->setMinimumDuration(std::numeric_limits<int>::max());
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setMinimumWidth(360);
        if (m_showAfter.count() <= 0) {
            window->show();
        } else {
            QPointer<QProgressDialog> shown = window;
            // The dialog is also the timer's context, so deleting it first, as a quick import
            // does, cancels the showing.
            QTimer::singleShot(m_showAfter, window, [shown] {
                if (shown)
                    shown->show();
            });
        }
    }
    // A total of 0 is an import that has not counted its pages yet: a busy bar.
    window->setRange(0, std::max(total, 0));
    // The range is set first because a progress bar ignores a value outside it. With 12 done of 10
    // the bar stands at 10; with a total of 0 or less, range and value are both 0.
    window->setValue(std::clamp(done, 0, std::max(total, 0)));
    window->setLabelText(total > 0 ? u"Importing “%1”… page %2 of %3"_s.arg(name).arg(done).arg(total)
                                   : u"Importing “%1”…"_s.arg(name));
}

// Taking the entry out first means a later opening of the same path starts with a new dialog.
void ScreenplayOpeningProgress::finished(const QString& path)
{
    if (QPointer<QProgressDialog> window = m_windows.take(path))
        window->close();
}
