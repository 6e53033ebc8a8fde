/*
 * Runs one scene chip: the coordinator holds the latest value, mirrors it to the button and turns
 * clicks, menu entries and colour picks into calls of the value's actions. A new value comes in
 * through update, and apply touches the button only if something visible changed. Colour choices
 * pass through selectColor, which either calls the colour action at once or aims the shared panel
 * at this chip; from then on customColorChanged reports each pick. The panel and its one
 * connection are shared by all coordinators.
 */
#include "window/NativeSceneOutlineButton.h"

#include "platform/WindowPlacement.h"
#include "window/NativeSceneColorChoice.h"
#include "window/SceneColorPaletteView.h"
#include "window/SceneOutlineButton.h"
#include "window/SceneSummaryPopover.h"

#include <QApplication>
#include <QColorDialog>
#include <QMenu>
#include <QWidgetAction>

QString NativeSceneOutlineButton::displayedHeading() const
{
    return SceneSummaryPopover::displayedHeading(scene);
}

using Coordinator = NativeSceneOutlineButton::Coordinator;

Coordinator::Coordinator(NativeSceneOutlineButton parent, QWidget* parentWidget)
    : QObject(nullptr)
    , m_parent(std::move(parent))
{
    m_button = new SceneOutlineButton(parentWidget);
    // The coordinator lives as long as its button.
    setParent(m_button);
    // The button emits customContextMenuRequested only under this policy.
    m_button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_button, &QAbstractButton::clicked, this, &Coordinator::activate);
    connect(m_button, &QWidget::customContextMenuRequested, this, &Coordinator::showContextMenu);
    apply();
}

SceneSummaryPopover* Coordinator::popover() const
{
    return m_popover;
}
// Set by the first custom choice and not reset when another chip takes the panel over, so a
// non-null result does not mean that the panel still answers this chip.
QColorDialog* Coordinator::customColorPanel() const
{
    return m_customColorPanel;
}

Coordinator::~Coordinator()
{
    // The pointer clears itself when the popover is deleted, so this reaches only one that still
    // exists.
    if (m_popover)
        m_popover->close();
}

void Coordinator::update(NativeSceneOutlineButton parent)
{
    // The value is replaced even if apply then finds nothing new to show, so later clicks use the
    // new actions.
    m_parent = std::move(parent);
    apply();
}

void Coordinator::apply()
{
    const QString heading = m_parent.displayedHeading();
    // The palette's key takes part so that an update after a palette change recolours the button
    // even when the scene is the same.
    Shown shown{m_parent.scene.number, heading, m_parent.isSelected, m_parent.sceneColor,
                m_button->palette().cacheKey()};
    // m_shown is empty before the first call, and an empty optional equals no value, so the
    // constructor's call always fills the button.
    if (shown == m_shown)
        return;
    m_shown = std::move(shown);
    const QString number = QString::number(m_parent.scene.number);
    m_button->setTexts(number, heading);
    m_button->setAccessibleName(tr("Scene ") + number + u": " + heading);
    m_button->setAccessibleDescription(tr("Select the scene and show its summary. Use Show to go to it."));
    m_button->setToolTip(heading);
    m_button->setBackgroundColor(
        SceneOutlineButton::background(m_parent.isSelected, m_parent.sceneColor, m_button->palette()));
}

QMenu* Coordinator::makeMenu()
{
    auto* menu = new QMenu(m_button);
    // Closing deletes the menu, and the swatches go with it as its child, so each request needs a
    // new menu.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Show"), this, &Coordinator::showScene);
    menu->addSeparator();

    auto* swatches = new QWidgetAction(menu);
    // The callback can outlive the menu or the coordinator, so it holds both weakly and checks
    // each before use.
    QPointer<QMenu> weakMenu(menu);
    QPointer<Coordinator> weakSelf(this);
    swatches->setDefaultWidget(new SceneColorPaletteView(m_parent.sceneColor, m_parent.colorsEnabled,
                                                         [weakMenu, weakSelf](std::optional<QString> text) {
                                                             // The menu closes first; the choice is carried out once it is gone.
                                                             if (weakMenu)
                                                                 weakMenu->close();
                                                             if (weakSelf)
                                                                 weakSelf->selectColor(text);
                                                         }));
    menu->addAction(swatches);
    menu->addSeparator();
    menu->addAction(tr("Hide Outline Editor"), this, &Coordinator::hideOutlineEditor);
    return menu;
}

void Coordinator::showContextMenu(const QPoint& position)
{
    makeMenu()->popup(m_button->mapToGlobal(position));
}

void Coordinator::activate()
{
    // Selection comes first: if the action hands this chip a new value through update, the summary
    // below is built from that value.
    if (m_parent.selectAction)
        m_parent.selectAction();
    if (m_popover)
        m_popover->close();
    auto* popover = new SceneSummaryPopover(m_parent.scene, m_button);
    popover->setWindowFlags(Qt::Popup); // closes itself on a click outside
    popover->setAttribute(Qt::WA_DeleteOnClose);
    m_popover = popover;
    // The strip runs along the top of the window: the summary opens under the chip.
    popover->move(m_button->mapToGlobal(QPoint(0, m_button->height())));
    popover->show();
}

void Coordinator::showScene()
{
    // Each action may be left unset, and calling an empty std::function throws, hence the test
    // here and in the other handlers.
    if (m_parent.showAction)
        m_parent.showAction();
}

void Coordinator::hideOutlineEditor()
{
    if (m_parent.hideOutlineAction)
        m_parent.hideOutlineAction();
}

QColorDialog* Coordinator::sharedColorPanel()
{
    static QPointer<QColorDialog> panel;
    // The guarded pointer turns null once the panel is deleted, and a later call then makes a new
    // one.
    if (!panel) {
        panel = new QColorDialog;
        panel->setOption(QColorDialog::NoButtons);
        panel->setAttribute(Qt::WA_DeleteOnClose, false);
        // The panel has no parent to delete it, so its end is tied to the application's quit.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, panel, &QObject::deleteLater);
    }
    return panel;
}

void Coordinator::selectColor(const std::optional<QString>& text)
{
    if (text == NativeSceneColorChoice::customID) {
        QColorDialog* panel = sharedColorPanel();
        // The panel answers only the chip that opened it last.
        static QMetaObject::Connection target;
        // The old connection has to go before the start colour is set; otherwise the chip served
        // before would receive this scene's colour as a pick of its own.
        QObject::disconnect(target);
        const QColor start =
            NativeSceneColorChoice::colorFor(m_parent.sceneColor).value_or(panel->palette().color(QPalette::Highlight));
        panel->setCurrentColor(start);
        // Connected after setCurrentColor, so that merely opening the panel stores nothing for
        // this scene.
        target = connect(panel, &QColorDialog::currentColorChanged, this, &Coordinator::customColorChanged);
        m_customColorPanel = panel;
        WindowPlacement::bringForward(*panel);
        return;
    }
    if (m_parent.colorAction)
        m_parent.colorAction(text);
}

// Runs for each change in the panel, not once at the end, since the panel has no buttons to
// confirm with. QColor(128, 64, 255) is passed on as "#8040FF".
void Coordinator::customColorChanged(const QColor& color)
{
    if (m_parent.colorAction)
        m_parent.colorAction(NativeSceneColorChoice::hex(color));
}
