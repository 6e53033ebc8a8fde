/*
 * Maps a sync object's published state to a small content value, then paints that value as an
 * icon, a title and a tooltip. The mapping and the colour choice depend on their arguments alone,
 * while refresh() gathers those arguments, compares the result with what is shown and updates the
 * widgets on a difference. Four signals of the sync object and the window's own waiting flag all
 * end in that one method, so repeated or overlapping signals cost no repaint.
 */
#include "window/NativeCloudSyncStatusLabel.h"

#include "cloud/sync/NativeCloudScriptSync.h"
#include "icons/SystemSymbol.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPropertyAnimation>

using Kind = NativeCloudScriptSyncStatus::Kind;

namespace {

// Retrying, Failed and Removed share one symbol, as do SignedOut and Locked; the title and tooltip
// have to tell them apart.
QString symbolFor(Kind kind)
{
    switch (kind) {
    case Kind::Saved:
        return QStringLiteral("checkmark.icloud");
    case Kind::Saving:
        return QStringLiteral("arrow.triangle.2.circlepath.icloud");
    case Kind::Offline:
        return QStringLiteral("icloud.slash");
    case Kind::Retrying:
        return QStringLiteral("exclamationmark.icloud");
    case Kind::SignedOut:
    case Kind::Locked:
        return QStringLiteral("lock.icloud");
    case Kind::NeedsUpdate:
        return QStringLiteral("arrow.down.circle");
    case Kind::Failed:
    case Kind::Removed:
        return QStringLiteral("exclamationmark.icloud");
    }
    return {};
}

// Picks the kinds shown in the secondary tone. Being offline is among them; every other kind turns
// orange.
bool isCalm(Kind kind)
{
    return kind == Kind::Saved || kind == Kind::Saving || kind == Kind::Offline;
}

} // namespace

NativeCloudSyncStatusLabel::Content NativeCloudSyncStatusLabel::content(
    const NativeCloudScriptSyncStatus& status, const std::optional<QDateTime>& lastSyncedAt,
    const std::optional<QDateTime>& updatedFromElsewhereAt, const QLocale& locale, bool changesWaiting)
{
    // Runs the mapping again with Saving in place of Saved. The last argument is left at its
    // default of false, so this goes one level deep. Saving also rules out the update title, so
    // waiting changes take precedence over news from another device. Other kinds, such as Offline,
    // keep their own text while changes wait.
    if (changesWaiting && status.kind == Kind::Saved)
        return content(NativeCloudScriptSyncStatus{Kind::Saving, {}}, lastSyncedAt, updatedFromElsewhereAt, locale);
    Content shown;
    // The mark from another device counts only on a saved script; a problem or a save in progress
    // is shown in its place.
    shown.showsUpdate = status.kind == Kind::Saved && updatedFromElsewhereAt.has_value();
    shown.tone = isCalm(status.kind) ? Tone::Secondary : Tone::Orange;
    if (shown.showsUpdate) {
        shown.symbol = QStringLiteral("icloud.and.arrow.down");
        shown.title = QStringLiteral("Updated from another device");
        shown.toolTip =
            QStringLiteral("Changes saved on another device just came in. Your place in the script is kept.");
        return shown;
    }
    shown.symbol = symbolFor(status.kind);
    shown.title = status.label();
    shown.toolTip = status.detail();
    // The sentence starts with a space because it is appended to the status detail. The time is
    // converted to local time first, and without a known sync time the detail stands alone.
    if (status.kind == Kind::Saved && lastSyncedAt)
        shown.toolTip += QStringLiteral(" Last saved at ")
            + locale.toString(lastSyncedAt->toLocalTime().time(), QLocale::ShortFormat) + QStringLiteral(".");
    return shown;
}

QColor NativeCloudSyncStatusLabel::color(Tone tone, const QPalette& palette)
{
    if (tone == Tone::Secondary)
        return palette.color(QPalette::PlaceholderText);
    // Lightness runs from 0 to 255, so a window colour under the middle counts as dark.
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
}

NativeCloudSyncStatusLabel::NativeCloudSyncStatusLabel(NativeCloudScriptSync& sync, QWidget* parent)
    : QWidget(parent)
    , m_sync(&sync)
{
    setObjectName(QStringLiteral("cloudSyncStatus"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_icon = new QLabel(this);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(false);
    row->addWidget(m_icon);
    row->addWidget(m_title);
    // One effect stays on the whole widget at full opacity; refresh() animates it, so symbol and
    // title fade together.
    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setOpacity(1.0);
    setGraphicsEffect(m_fade);

    connect(&sync, &NativeCloudScriptSync::statusChanged, this, &NativeCloudSyncStatusLabel::refresh);
    connect(&sync, &NativeCloudScriptSync::lastSyncedAtChanged, this, &NativeCloudSyncStatusLabel::refresh);
    connect(&sync, &NativeCloudScriptSync::updatedFromElsewhereAtChanged, this, &NativeCloudSyncStatusLabel::refresh);
    connect(&sync, &NativeCloudScriptSync::pumpDrained, this, &NativeCloudSyncStatusLabel::refresh);
    refresh();
}

NativeCloudScriptSync* NativeCloudSyncStatusLabel::sync() const
{
    return m_sync;
}

void NativeCloudSyncStatusLabel::setChangesWaiting(bool waiting)
{
    if (waiting == m_changesWaiting)
        return;
    // Stored before the refresh, which reads it.
    m_changesWaiting = waiting;
    refresh();
}

void NativeCloudSyncStatusLabel::refresh()
{
    if (!m_sync)
        return;
    // A seal handed to the pump is not in the outbox until the pump drains.
    const bool waiting = m_changesWaiting || m_sync->isPumping();
    const Content next =
        content(m_sync->status(), m_sync->lastSyncedAt(), m_sync->updatedFromElsewhereAt(), QLocale(), waiting);
    // The flag makes the first refresh paint even if the content happens to equal a default
    // Content.
    if (m_hasShown && next == m_shown)
        return;
    // Must be worked out before m_shown is overwritten. It is true when the update title appears
    // and also when it gives way to the normal status, but not on the first display.
    const bool updateTurned = m_hasShown && next.showsUpdate != m_shown.showsUpdate;
    m_shown = next;
    m_hasShown = true;

    const QColor tint = color(m_shown.tone, palette());
    // The symbol is a square as high as a line of the widget's font, so it matches the title
    // beside it.
    const int side = fontMetrics().height();
    m_icon->setPixmap(SystemSymbol::pixmap(m_shown.symbol, QSize(side, side), tint, devicePixelRatioF()));
    m_icon->setProperty("symbol", m_shown.symbol);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, tint);
    m_title->setPalette(titlePalette);
    m_title->setText(m_shown.title);
    setToolTip(m_shown.toolTip);
    // Symbol and title read as one element.
    setAccessibleName(m_shown.title);
    setAccessibleDescription(m_shown.toolTip);

    // The new content is already in place, so it fades in from nothing over 200 ms; the old
    // content is not faded out.
    if (updateTurned) {
        auto* fade = new QPropertyAnimation(m_fade, "opacity", this);
        fade->setDuration(200);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // The animation deletes itself when it ends, so no pointer to it is kept.
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}
