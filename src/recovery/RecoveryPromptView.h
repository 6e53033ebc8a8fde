#pragma once

#include "recovery/ScreenplayCalendar.h"
#include "recovery/ScreenplayRecoveryEntry.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

// The content of the "Restore Unsaved Changes" window: the scripts whose unsaved changes an earlier run left
// behind, each checked to start with, and the writer's choice, reported through two actions. Holds nothing
// but the selection and touches no file; with no scripts it says there is nothing to restore.
//
// Return presses "Restore" (or "Done"), Escape "Decide Later".
class RecoveryPromptView : public QWidget {
    Q_OBJECT

public:
    using RestoreAction = std::function<void(const QSet<QUuid>& ids)>;

    RecoveryPromptView(QList<RecoveredScreenplay> items, RestoreAction onRestore, std::function<void()> onDecideLater,
                       QWidget* parent = nullptr);

    const QList<RecoveredScreenplay>& items() const { return m_items; }
    const QSet<QUuid>& selected() const { return m_selected; }

    // Writes each row's last change again for `now` in `calendar` (the current ones when made).
    void refreshTimes(const QDateTime& now, const ScreenplayCalendar& calendar);

    // "Last change today at 3:05 PM", "... yesterday at ...", "Last change on Mar 1 at ...".
    static QString lastChange(const QDateTime& changedAt, const QDateTime& now, const ScreenplayCalendar& calendar);
    // "In ~/Scripts", or "Never saved to a file".
    static QString location(const QString& filePath);
    // "1 page", "0 pages", "12 pages".
    static QString pageCount(qint64 pages);

    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* dontRestoreButton() const { return m_dontRestore; }
    QPushButton* decideLaterButton() const { return m_decideLater; }
    QPushButton* doneButton() const { return m_done; }
    // One per row when there are two scripts or more.
    const QList<QCheckBox*>& checkBoxes() const { return m_checkBoxes; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildEmptyState();
    QWidget* buildOffer();
    QWidget* buildRow(const RecoveredScreenplay& item);
    void selectionChanged();

    QList<RecoveredScreenplay> m_items;
    RestoreAction m_onRestore;
    std::function<void()> m_onDecideLater;
    QSet<QUuid> m_selected;
    QList<QLabel*> m_lastChangeLabels;
    QList<QCheckBox*> m_checkBoxes;
    QPushButton* m_restore = nullptr;
    QPushButton* m_dontRestore = nullptr;
    QPushButton* m_decideLater = nullptr;
    QPushButton* m_done = nullptr;
};
