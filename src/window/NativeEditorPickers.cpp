#include "window/NativeEditorPickers.h"

#include "editor/NativeEditorConfiguration.h"
#include "editor/ScreenplayEditorSession.h"
#include "icons/SystemSymbol.h"

#include <QMenu>

#include <algorithm>
#include <cmath>

namespace {

QString modeTitle(NativeEditorViewMode mode)
{
    switch (mode) {
    case NativeEditorViewMode::Normal: return QStringLiteral("Script – Normal View");
    case NativeEditorViewMode::Page: return QStringLiteral("Script – Page View");
    case NativeEditorViewMode::Speed: return QStringLiteral("Script – Speed View");
    case NativeEditorViewMode::BeatBoard: return QStringLiteral("Beat Board");
    }
    return {};
}

QString modeShortTitle(NativeEditorViewMode mode)
{
    switch (mode) {
    case NativeEditorViewMode::Normal: return QStringLiteral("Normal");
    case NativeEditorViewMode::Page: return QStringLiteral("Page");
    case NativeEditorViewMode::Speed: return QStringLiteral("Speed");
    case NativeEditorViewMode::BeatBoard: return QStringLiteral("Board");
    }
    return {};
}

} // namespace

// ---- View mode

NativeViewModePicker::NativeViewModePicker(ScreenplayEditorSession& session, QWidget* parent)
    : QToolButton(parent)
    , m_session(session)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setFixedSize(62, 38);
    setToolTip(QStringLiteral("View"));
    auto* menu = new QMenu(this);
    const QList<NativeEditorViewMode> modes = NativeEditorViewModes::all();
    for (int i = 0; i < modes.size(); ++i) {
        QAction* action = menu->addAction(modeTitle(modes[i]));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, i] { choose(i); });
    }
    setMenu(menu);
    connect(&session, &ScreenplayEditorSession::viewModeChanged, this, &NativeViewModePicker::refresh);
    refresh();
}

void NativeViewModePicker::setAllowsBeatBoard(bool allows)
{
    if (allows == m_allowsBeatBoard)
        return;
    m_allowsBeatBoard = allows;
    refresh();
}

void NativeViewModePicker::choose(int modeIndex)
{
    const QList<NativeEditorViewMode> modes = NativeEditorViewModes::all();
    if (modeIndex < 0 || modeIndex >= modes.size())
        return;
    if (modes[modeIndex] == NativeEditorViewMode::BeatBoard && !m_allowsBeatBoard)
        return;
    m_session.setViewMode(modes[modeIndex]);
    refresh();
}

void NativeViewModePicker::refresh()
{
    const QList<NativeEditorViewMode> modes = NativeEditorViewModes::all();
    const QList<QAction*> actions = menu()->actions();
    for (int i = 0; i < modes.size() && i < actions.size(); ++i) {
        actions[i]->setChecked(modes[i] == m_session.viewMode());
        if (modes[i] == NativeEditorViewMode::BeatBoard)
            actions[i]->setEnabled(m_allowsBeatBoard);
    }
    setText(modeShortTitle(m_session.viewMode()));
    setAccessibleName(modeTitle(m_session.viewMode()));
}

// ---- Element

NativeElementPicker::NativeElementPicker(ScreenplayEditorSession& session,
                                         std::function<void(const QString&)> changeType, QWidget* parent)
    : QComboBox(parent)
    , m_session(session)
    , m_changeType(std::move(changeType))
{
    setFixedSize(116, 28);
    setToolTip(QStringLiteral("Element"));
    setFocusPolicy(Qt::NoFocus);
    for (const ScreenplayElementOption& option : NativeEditorConfiguration::elementOptions())
        addItem(option.label, option.type);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_changeType)
            m_changeType(itemData(index).toString());
        refresh();
    });
    connect(&session, &ScreenplayEditorSession::selectedElementChanged, this, &NativeElementPicker::refresh);
    refresh();
}

void NativeElementPicker::refresh()
{
    const int index = findData(m_session.selectedElementType());
    if (index != currentIndex())
        setCurrentIndex(index);
}

// ---- Display options

NativeDisplayOptionsPicker::NativeDisplayOptionsPicker(ScreenplayEditorSession& session, QWidget* parent)
    : QToolButton(parent)
    , m_session(session)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setFixedSize(88, 38);
    setText(QStringLiteral("Display"));
    setToolTip(QStringLiteral("Display Options"));
    auto* menu = new QMenu(this);
    struct Switch {
        QString title;
        std::function<bool()> read;
        std::function<void(bool)> write;
    };
    const QList<Switch> switches = {
        {QStringLiteral("Scene Outline"), [this] { return m_session.showsSceneStrip(); },
         [this](bool on) { m_session.setShowsSceneStrip(on); }},
        {QStringLiteral("Ruler"), [this] { return m_session.showsRuler(); },
         [this](bool on) { m_session.setShowsRuler(on); }},
        {QStringLiteral("ScriptNotes"), [this] { return m_session.showsScriptNotes(); },
         [this](bool on) { m_session.setShowsScriptNotes(on); }},
        {QStringLiteral("Script Assist"), [this] { return m_session.scriptAssistEnabled(); },
         [this](bool on) { m_session.setScriptAssistEnabled(on); }},
    };
    for (const Switch& item : switches) {
        QAction* action = menu->addAction(item.title);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [write = item.write](bool on) { write(on); });
        // The menu shows the session's values each time it opens.
        connect(menu, &QMenu::aboutToShow, action, [action, read = item.read] { action->setChecked(read()); });
    }
    setMenu(menu);
}

// ---- Zoom

NativeZoomSlider::NativeZoomSlider(double lower, double upper, std::function<void(double)> onChange, QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
    , m_onChange(std::move(onChange))
{
    setRange(int(std::lround(lower)), int(std::lround(upper)));
    setPageStep(10);
    setSingleStep(1);
    setTickPosition(QSlider::NoTicks);
    setFixedWidth(120);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Zoom the screenplay"));
    connect(this, &QSlider::valueChanged, this, [this](int value) {
        if (!m_updating && m_onChange)
            m_onChange(value);
    });
}

void NativeZoomSlider::setZoomValue(double value)
{
    const int target = int(std::lround(std::clamp(value, double(minimum()), double(maximum()))));
    if (target == this->value())
        return;
    m_updating = true;
    setValue(target);
    m_updating = false;
}
