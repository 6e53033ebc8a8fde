#pragma once

#include "document/WritingSprintStats.h"

#include <QPointer>
#include <QWidget>

class NativeStatusBarButton;
class QFrame;
class QVBoxLayout;
class WritingSprintSession;

// The stopwatch of a script window's status bar: shows the time left while a sprint runs and opens the
// sprint's popover, where the writer chooses a length and Vomit Mode, starts, watches and ends a sprint.
// Holds no sprint state: it redraws from the session and calls its operations.
class WritingSprintStatusControl : public QWidget {
    Q_OBJECT

public:
    WritingSprintStatusControl(WritingSprintSession& session, QWidget* parent = nullptr);

    // The script's counts now; the start button takes them as the sprint's baseline.
    void setStats(const WritingSprintStats& stats) { m_stats = stats; }
    NativeStatusBarButton* button() const { return m_button; }
    QFrame* popover() const { return m_popover; }
    bool showsPopover() const;
    void setShowsPopover(bool shows);
    // "Start a writing sprint", "Writing sprint, 24:59 remaining", "Writing sprint complete".
    QString triggerLabel() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void rebuildPopover();

    WritingSprintSession& m_session;
    WritingSprintStats m_stats;
    NativeStatusBarButton* m_button;
    QFrame* m_popover;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_popoverLayout;
};
