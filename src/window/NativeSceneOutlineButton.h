#pragma once

#include "navigator/NativeScreenplayAnalysis.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QColorDialog;
class QMenu;
class SceneOutlineButton;
class SceneSummaryPopover;

// What one scene chip shows and does: its scene, whether it is the selected one, the scene's stored
// colour text, and the strip's actions for it.
struct NativeSceneOutlineButton {
    NativeParsedScene scene;
    bool isSelected = false;
    std::optional<QString> sceneColor;
    std::function<void()> showAction;
    std::function<void()> hideOutlineAction;
    bool colorsEnabled = true;
    std::function<void(std::optional<QString>)> colorAction;
    std::function<void()> selectAction;

    // The heading a chip shows: the scene's own, or "Untitled scene".
    QString displayedHeading() const;

    class Coordinator;
};

// One chip for as long as its scene (by heading id) is shown: it owns the button, applies each new value
// to it, opens the summary popover on a click and offers the context menu ("Show", the colour swatches,
// "Hide Outline Editor"). A custom colour comes from the shared colour panel, which stays aimed at the
// chip that opened it: every colour picked there is stored for that scene.
class NativeSceneOutlineButton::Coordinator : public QObject {
    Q_OBJECT

public:
    explicit Coordinator(NativeSceneOutlineButton parent, QWidget* parentWidget = nullptr);
    ~Coordinator() override;

    const NativeSceneOutlineButton& parent() const { return m_parent; }
    SceneOutlineButton* button() const { return m_button; }
    SceneSummaryPopover* popover() const;

    // Takes a new value and shows it.
    void update(NativeSceneOutlineButton parent);
    // The context menu for the current value; built when asked for, so it shows the current colour.
    QMenu* makeMenu();

    // The button's action: selects the scene and opens its summary (closing one already open).
    void activate();
    void showScene();
    void hideOutlineEditor();
    // A choice of the palette: "Custom…" opens the colour panel at the scene's colour; any other text (or
    // none) is stored for the scene.
    void selectColor(const std::optional<QString>& text);
    void customColorChanged(const QColor& color);

    // The application's one colour panel.
    static QColorDialog* sharedColorPanel();
    QColorDialog* customColorPanel() const;

private:
    void apply();
    void showContextMenu(const QPoint& position);

    NativeSceneOutlineButton m_parent;
    // What the button shows now; the strip hands every chip a new value on each edit, and most are the same.
    struct Shown {
        int number = 0;
        QString heading;
        bool selected = false;
        std::optional<QString> color;
        qint64 palette = 0; // the button's palette, whose colours the background follows
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    std::optional<Shown> m_shown;
    SceneOutlineButton* m_button = nullptr;
    QPointer<SceneSummaryPopover> m_popover;
    QPointer<QColorDialog> m_customColorPanel;
};
