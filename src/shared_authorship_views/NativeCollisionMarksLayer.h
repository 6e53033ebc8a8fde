#pragma once

#include "editor/ScreenplaySharedDrivers.h"

#include <QHash>
#include <QStringList>

class QAbstractButton;

// The marks over a shared script's text: under each line two writers rewrote at once, a framed panel
// with the versions side by side and "Keep this version" buttons; beside each line that came back after
// a deletion, a restored mark with "Dismiss". A child of the text view's viewport that lets clicks
// through to the text except on its mark views; the buttons only call back. Main thread.
class NativeCollisionMarksLayer : public ScreenplayCollisionMarksLayer {
    Q_OBJECT

public:
    static constexpr int minimumPanelWidth = 360;

    explicit NativeCollisionMarksLayer(ScreenplayTextView& view);

    void rebuild() override;
    // Places or hides every mark view by where its line stands now.
    void relayout();

    // Mark views by element id, for tests and pictures.
    const QHash<qint64, QWidget*>& panels() const { return m_panels; }
    QList<QAbstractButton*> buttons(qint64 elementId) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* versionsPanel(const NativeSharedLineMark& mark);
    QWidget* restoredMark(const NativeSharedLineMark& mark);
    void scheduleLayout();

    QHash<qint64, QWidget*> m_panels;
    QHash<qint64, bool> m_isVersions;
    QList<ScreenplayElement> m_laidOut;
    bool m_layoutQueued = false;
};
