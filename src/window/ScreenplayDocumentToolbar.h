#pragma once

#include <QHash>
#include <QToolBar>

class NativeElementPicker;
class NativeToolbarActionLabel;
class NativeViewModePicker;
class ScreenplayDocumentView;

// The toolbar of a script window, in three groups: at the leading edge the storage item, the share
// button, Library, the view-mode picker and Beat Board; in the centre Title Page and the element
// picker; at the trailing edge Writing Stats, the display options, Navigator, Changes, Analysis and
// Listen. Every button calls the window's view or a model operation directly; which buttons exist, which
// respond and which look active follow the view's toolbar state on every change.
class ScreenplayDocumentToolbar : public QToolBar {
    Q_OBJECT

public:
    explicit ScreenplayDocumentToolbar(ScreenplayDocumentView& view, QWidget* parent = nullptr);

    // The button of a title ("Library", "Analysis", …), or none.
    NativeToolbarActionLabel* button(const QString& title) const { return m_buttons.value(title); }
    // Whether the button of a title is in the toolbar now.
    bool isShown(const QString& title) const;
    NativeViewModePicker* viewModePicker() const { return m_viewMode; }
    NativeElementPicker* elementPicker() const { return m_element; }
    QWidget* changesButton() const { return m_changes; }

    void refresh();

private:
    NativeToolbarActionLabel* addButton(const QString& title, const QString& symbol, std::function<void()> action);

    ScreenplayDocumentView& m_view;
    QHash<QString, NativeToolbarActionLabel*> m_buttons;
    QHash<QWidget*, QAction*> m_actions;
    NativeViewModePicker* m_viewMode = nullptr;
    NativeElementPicker* m_element = nullptr;
    QWidget* m_changes = nullptr;
    QAction* m_changesAction = nullptr;
    bool m_changesShared = false;
};
