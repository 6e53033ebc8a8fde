/*
 * Lays out a fixed-size window as one column: the tab picker, a notice about unsaved settings, and
 * the pane of the selected tab. A click on a segment or a call from code ends in select, which has
 * makePane build the new pane from the stored objects and deletes the old one. Panes therefore
 * keep nothing across a switch; what must last, such as the selected tab and replacement, is held
 * by the window. The notice follows Defaults through its signal.
 */
#include "settings/window/NativeSettingsView.h"

#include "settings/NativeAccountSettingsPane.h"
#include "settings/window/AutosaveSettingsPane.h"
#include "settings/window/NativeAutocorrectSettings.h"
#include "settings/window/NativeGeneralSettings.h"
#include "settings/window/NativePrivacySettings.h"

#include "navigator/AccessibleRoles.h"
#include "platform/Defaults.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The text serves both as the segment's label and as the key that tab() looks up, so it is not
// passed through tr(): a translated label would no longer match.
QString NativeSettingsView::rawValue(Tab tab)
{
    switch (tab) {
    case Tab::account:
        return QStringLiteral("Account");
    case Tab::general:
        return QStringLiteral("General");
    case Tab::autosave:
        return QStringLiteral("Auto-Save");
    case Tab::autocorrect:
        return QStringLiteral("Autocorrect");
    case Tab::privacy:
        return QStringLiteral("Privacy");
    }
    return {};
}

// Compares against rawValue for each tab, so the two directions cannot drift apart. "Auto-Save"
// gives Tab::autosave, while "auto-save" gives no tab.
std::optional<NativeSettingsView::Tab> NativeSettingsView::tab(const QString& raw)
{
    for (const Tab tab : allTabs) {
        if (rawValue(tab) == raw)
            return tab;
    }
    return std::nullopt;
}

NativeSettingsView::NativeSettingsView(Objects objects, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_objects(std::move(objects))
{
    // A window to screen readers, as the script and library windows are, not a filler; marked before the
    // title, whose change a screen reader already hears.
    AccessibleRoles::markWindow(*this);
    setObjectName(QString::fromLatin1(identifier));
    setWindowTitle(tr("Settings"));
    setFixedSize(610, 560);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(14);

    // The five segments pick the pane shown: a list of tabs to screen readers.
    auto* picker = new QWidget(this);
    AccessibleRoles::markTabList(*picker);
    picker->setAccessibleName(tr("Settings"));
    // 300 wide, unless this desktop's font needs more for the five titles to show whole.
    picker->setMinimumWidth(300);
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_segments = new QButtonGroup(this);
    m_segments->setExclusive(true);
    for (const Tab tab : allTabs) {
        // Marked before its title is set, which a screen reader already hears.
        auto* segment = new QPushButton(picker);
        AccessibleRoles::markTab(*segment);
        segment->setText(rawValue(tab));
        segment->setCheckable(true);
        segment->setFlat(false);
        segment->setAutoDefault(false);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The enum's number is the button's id, from account = 0 to privacy = 4; the idClicked
        // handler, segment and select all rely on this to turn one into the other.
        m_segments->addButton(segment, int(tab));
        row->addWidget(segment);
    }
    m_column->addWidget(picker, 0, Qt::AlignHCenter);
    // idClicked comes from user clicks, not from setChecked, so select can check the button
    // without calling itself again.
    connect(m_segments, &QButtonGroup::idClicked, this, [this](int id) { select(Tab(id)); });

    m_unsaved = new QLabel(this);
    m_unsaved->setObjectName(QStringLiteral("unsavedSettingsNotice"));
    m_unsaved->setWordWrap(true);
    m_unsaved->setTextFormat(Qt::PlainText);
    m_column->addWidget(m_unsaved);
    if (m_objects.defaults)
        connect(m_objects.defaults, &Defaults::unsavedReasonChanged, this, &NativeSettingsView::showUnsaved);
    // Run once by hand, since a failure from before this window opened sends no new signal.
    showUnsaved();

    // The first pane is placed directly; its stretch of 1 gives it the height left by the picker
    // and notice.
    m_pane = makePane(m_tab);
    m_column->addWidget(m_pane, 1);
    m_segments->button(int(m_tab))->setChecked(true);
}

void NativeSettingsView::showUnsaved()
{
    const std::optional<FileWriteFailure> reason =
        m_objects.defaults ? m_objects.defaults->unsavedReason() : std::nullopt;
    m_unsaved->setVisible(reason.has_value());
    if (reason)
        m_unsaved->setText(reason->message()
                           + tr(" The settings you change are used until Quirewell quits, and Quirewell keeps trying "
                                "to save them."));
}

// The keypad flag is masked out, so Escape closes with or without it; with Shift, Control or
// another modifier the key goes on to the base class.
void NativeSettingsView::keyPressEvent(QKeyEvent* event)
{
    // A field or list that answers Escape itself has taken it before it reaches the window.
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QAbstractButton* NativeSettingsView::segment(Tab tab) const
{
    return m_segments->button(int(tab));
}

// Null while another tab shows, and also on Account when there was no access object and makePane
// returned a plain widget.
NativeAccountSettingsPane* NativeSettingsView::accountPane() const
{
    return qobject_cast<NativeAccountSettingsPane*>(m_pane.data());
}

void NativeSettingsView::select(Tab tab)
{
    // Checked first, so that a call from code moves the picker as well; the exclusive group
    // unchecks the previous segment.
    m_segments->button(int(tab))->setChecked(true);
    // Selecting the current tab again keeps its pane and whatever was being edited there. If the
    // pane has been destroyed, it is built anew.
    if (tab == m_tab && m_pane)
        return;
    m_tab = tab;
    // The lower pane only is replaced; the picker and the view's own state stay.
    QWidget* next = makePane(tab);
    if (m_pane) {
        // The new pane takes over the old one's place in the column. The old one stays a child of
        // the window until deleted, and it is deleted at once: pointers got from pane() or
        // accountPane() are dead after a switch.
        m_column->replaceWidget(m_pane, next);
        delete m_pane.data();
    } else {
        m_column->addWidget(next, 1);
    }
    m_pane = next;
    m_pane->show();
}

// Never returns null: a tab whose objects are missing falls through to an empty widget, so select
// always has something to place. Auto-Save needs all three of its objects.
QWidget* NativeSettingsView::makePane(Tab tab)
{
    const Objects& o = m_objects;
    switch (tab) {
    case Tab::account:
        if (o.access)
            return new NativeAccountSettingsPane(*o.access, this);
        break;
    case Tab::general:
        if (o.intelligencePreferences)
            return new NativeGeneralSettings(*o.intelligencePreferences, this);
        break;
    case Tab::autosave:
        if (o.autosavePreferences && o.cloudPreferences && o.access)
            return new AutosaveSettingsPane(*o.autosavePreferences, *o.cloudPreferences, *o.access, this);
        break;
    case Tab::autocorrect:
        // The selection belongs to the window because the pane is deleted at the next switch.
        if (o.preferences)
            return new NativeAutocorrectSettings(*o.preferences, m_selectedReplacementID, this);
        break;
    case Tab::privacy:
        // Made whatever objects are missing, as the pane omits sections itself. The values follow
        // the member order of Sections; the two callbacks have the same type, so swapping them
        // would still compile.
        return new NativePrivacySettings({o.encryption, o.showLibrary, o.listenAndAnalysis, o.analyticsPreferences,
                                          o.crashReportPreferences, o.showDiagnostics},
                                         this);
    }
    return new QWidget(this);
}
