/*
 * Builds a script window's toolbar once, in the constructor, and from then on only updates it.
 * refresh() asks the view for a new ToolbarState and copies it onto the widgets, at the end of
 * construction and on each toolbarChanged. A click calls the view or the services and leaves the
 * look of the buttons to the next refresh. Buttons are looked up by title, so the titles in
 * refresh() have to match those given at construction.
 */
#include "window/ScreenplayDocumentToolbar.h"

#include "editor/ScreenplayEditorSession.h"
#include "document/ScreenplayDocument.h"
#include "window/NativeEditorPickers.h"
#include "window/NativeStorageToolbarItem.h"
#include "window/NativeToolbarActionLabel.h"
#include "window/ScreenplayDocumentView.h"
#include "window/ScreenplayWindowCommands.h"
#include "window/ScreenplayWindowServices.h"

#include <QHBoxLayout>

namespace {

// One of these stands on each side of the Title Page piece. Both expand, so they share the spare
// width and push the outer groups to the edges.
QWidget* spacer(QWidget* parent)
{
    auto* space = new QWidget(parent);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return space;
}

// For a button the toolbar holds directly. Its visibility goes through the QAction from
// addWidget(), because QToolBar shows and hides its widgets by their actions and setVisible() on
// the button itself would not hold.
void apply(QAction* action, NativeToolbarActionLabel* button, const ScreenplayDocumentView::ToolbarButton& state)
{
    if (action->isVisible() != state.present)
        action->setVisible(state.present);
    button->setEnabled(state.enabled);
    button->setActive(state.active);
    if (button->toolTip() != state.help)
        button->setToolTip(state.help);
}

} // namespace

ScreenplayDocumentToolbar::ScreenplayDocumentToolbar(ScreenplayDocumentView& view, QWidget* parent)
    : QToolBar(parent)
    , m_view(view)
{
    setObjectName(QStringLiteral("documentToolbar"));
    setMovable(false);
    setFloatable(false);
    // The toolbar keeps the context-menu request to itself; passed on to a parent QMainWindow, it
    // would bring up a menu that can hide toolbars.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ScreenplayDocument& document = *view.document();
    ScreenplayEditorSession& session = view.editorSession();
    const ScreenplayWindowServices& services = view.services();

    // Leading group.
    // Share sits with the storage item in one piece that keeps its room while Share is hidden: it appears
    // at sign-in, and Library and Beat Board must not move then.
    auto* leading = new QWidget(this);
    auto* leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    leadingRow->setSpacing(8);
    leadingRow->addWidget(new NativeStorageToolbarItem(document, view.sharedServices(), leading));
    if (services.shareButton) {
        if (QWidget* share = services.shareButton(document, leading)) {
            QSizePolicy keep = share->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            share->setSizePolicy(keep);
            leadingRow->addWidget(share);
        }
    }
    addWidget(leading);
    addButton(QStringLiteral("Library"), QStringLiteral("books.vertical"), [held = view.sharedServices()] {
        if (const auto& show = held->showLibrary)
            show();
    });
    m_viewMode = new NativeViewModePicker(session, this);
    addWidget(m_viewMode);
    addButton(QStringLiteral("Beat Board"), QStringLiteral("rectangle.grid.2x2"), [this] { m_view.showBeatBoard(); });

    // Principal item.
    addWidget(spacer(this));
    auto* principal = new QWidget(this);
    auto* stack = new QHBoxLayout(principal);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* titlePage = new NativeToolbarActionLabel(QStringLiteral("Title Page"), QStringLiteral("doc.text"), principal);
    connect(titlePage, &QToolButton::clicked, this, [this] { Q_EMIT m_view.titlePageRequested(); });
    // Title Page goes into m_buttons but not m_actions: the toolbar's action belongs to the whole
    // principal piece, and hiding that would take the element picker along.
    m_buttons.insert(titlePage->text(), titlePage);
    m_element = new NativeElementPicker(session, principal);
    stack->addWidget(titlePage);
    stack->addWidget(m_element, 0, Qt::AlignVCenter);
    principal->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    addWidget(principal);
    addWidget(spacer(this));

    // Trailing group.
    addButton(QStringLiteral("Writing Stats"), QStringLiteral("chart.bar.xaxis"),
              [this] { m_view.setShowsWritingStats(true); });
    addWidget(new NativeDisplayOptionsPicker(session, this));
    addButton(QStringLiteral("Navigator"), QStringLiteral("tablecells"),
              [this] { Q_EMIT m_view.navigatorRequested(); });
    // An empty hidden widget marks the place of the Changes button between Navigator and Analysis;
    // refresh() inserts the real one at this action.
    m_changesAction = addWidget(new QWidget(this));
    m_changesAction->setVisible(false);
    addButton(QStringLiteral("Analysis"), QStringLiteral("text.magnifyingglass"),
              [this] { m_view.toggle(InspectorPane::Analysis); });
    addButton(QStringLiteral("Listen"), QStringLiteral("headphones"), [this] { m_view.toggle(InspectorPane::Listen); });

    connect(&view, &ScreenplayDocumentView::toolbarChanged, this, &ScreenplayDocumentToolbar::refresh);
    refresh();
}

// Appends at the toolbar's end, so the order of calls in the constructor is the order on screen.
// The button is filed by title for lookup, and by widget to reach the action that controls its
// visibility. Titles have to be unique, or the later button replaces the earlier one in m_buttons.
NativeToolbarActionLabel* ScreenplayDocumentToolbar::addButton(const QString& title, const QString& symbol,
                                                               std::function<void()> action)
{
    auto* button = new NativeToolbarActionLabel(title, symbol, this);
    connect(button, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
    m_actions.insert(button, addWidget(button));
    m_buttons.insert(title, button);
    return button;
}

bool ScreenplayDocumentToolbar::isShown(const QString& title) const
{
    NativeToolbarActionLabel* button = m_buttons.value(title);
    if (QAction* action = m_actions.value(button))
        return action->isVisible();
    // Title Page comes this way, having no action of its own. isHidden() tells what refresh() last
    // set even before the window is on screen, when isVisible() would still be false. An unknown
    // title gives a null button and so false.
    return button && !button->isHidden();
}

void ScreenplayDocumentToolbar::refresh()
{
    const ScreenplayDocumentView::ToolbarState state = m_view.toolbarState();
    const auto set = [this](const QString& title, const ScreenplayDocumentView::ToolbarButton& item) {
        NativeToolbarActionLabel* button = m_buttons.value(title);
        if (QAction* action = m_actions.value(button))
            apply(action, button, item);
        else if (button) {
            button->setVisible(item.present);
            button->setEnabled(item.enabled);
            button->setToolTip(item.help);
        }
    };
    set(QStringLiteral("Library"), state.library);
    set(QStringLiteral("Beat Board"), state.beatBoard);
    set(QStringLiteral("Title Page"), state.titlePage);
    set(QStringLiteral("Writing Stats"), state.writingStats);
    set(QStringLiteral("Navigator"), state.navigator);
    set(QStringLiteral("Analysis"), state.analysis);
    set(QStringLiteral("Listen"), state.listen);
    m_viewMode->setAllowsBeatBoard(state.viewModeAllowsBeatBoard);
    if (m_element->isEnabled() != state.elementPickerEnabled)
        m_element->setEnabled(state.elementPickerEnabled);

    // The Changes button comes and goes with the shared window; its view belongs to the shared area.
    ScreenplayDocument* document = m_view.document();
    // Acts only when presence changes. Once a script is shared, present is true while
    // m_changesShared is still false, so the button is made; at the next refresh both are true and
    // the same button stays.
    if (document && state.changes.present != m_changesShared) {
        m_changesShared = state.changes.present;
        QAction* before = m_changesAction;
        m_changes = nullptr;
        if (m_changesShared) {
            // The callback is handed out to the button's maker, so it holds a guarded pointer and
            // does nothing once the view is gone.
            const QPointer<ScreenplayDocumentView> view(&m_view);
            m_changes = m_view.services().changesButton(
                *document,
                [view] {
                    if (view)
                        view->setPane(std::nullopt);
                },
                this);
        }
        // The new item goes in ahead of the old one before that is removed, which keeps the place
        // in the row. Without a button, an empty hidden widget becomes the marker for the next
        // time.
        m_changesAction = insertWidget(before, m_changes ? m_changes : new QWidget(this));
        m_changesAction->setVisible(m_changes != nullptr);
        removeAction(before);
        delete before; // with the widget it held
    }
    if (m_changes)
        m_changes->setEnabled(state.changes.enabled);
}
