#pragma once

#include "window/NativeAutoSaveSwitchState.h"

#include <QPointer>
#include <QWidget>

class NativeAutoSaveCoordinating;
class NativeSwitchToggle;
class QLabel;
class ScreenplayDocument;

// The AutoSave switch in a script window's toolbar: the label "AutoSave" and a mini switch that is on
// while the script lives in the cloud. Turning it asks the coordinator to move the script; the switch
// follows the document's storage, so it flips only when a move completes. Empty while AutoSave is
// hidden. The whole row takes clicks.
class NativeAutoSaveSwitch : public QWidget {
    Q_OBJECT

public:
    NativeAutoSaveSwitch(ScreenplayDocument& document, NativeAutoSaveCoordinating& coordinator,
                         QWidget* parent = nullptr);

    const NativeAutoSaveSwitchState& state() const { return m_state; }
    NativeSwitchToggle* toggle() const { return m_toggle; }
    QLabel* label() const { return m_label; }
    // The width the switch takes once it shows (signed in), whether it shows now or not.
    int shownWidth() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    void request(bool on);

    QPointer<ScreenplayDocument> m_document;
    QPointer<NativeAutoSaveCoordinating> m_coordinator;
    NativeAutoSaveSwitchState m_state;
    bool m_applied = false;
    QLabel* m_label = nullptr;
    NativeSwitchToggle* m_toggle = nullptr;
};
