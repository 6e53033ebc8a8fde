/*
 * Asks once whether scripts are saved into their files automatically, and stores the answer. The
 * widgets hold the pending choice; nothing reaches the preferences until a button runs complete(),
 * which stores the switch and interval, notifies the presenter and then closes the dialog. The
 * m_closing flag ties this together: while it is false, reject() and closeEvent() refuse to close
 * the window, and once complete() sets it they let the close through. Nothing sets it back, so one
 * instance takes one answer.
 */
#include "library/AutosaveOnboardingView.h"

#include "library/LibraryStyle.h"
#include "icons/SystemSymbol.h"
#include "recovery/AutosaveIntervalControl.h"
#include "recovery/AutosavePreferences.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The rounded, faintly filled box that holds the settings.
class SettingsBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The fill is the text colour at 0.1 x 0.45 = 0.045 opacity, read from the palette at each
        // paint, so it follows a light or dark theme without a colour of its own.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.1f * 0.45f);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, fill);
    }
};

} // namespace

AutosaveOnboardingView::AutosaveOnboardingView(AutosavePreferences& preferences, std::function<void()> onComplete,
                                               QWidget* parent)
    : QDialog(parent)
    , m_preferences(preferences)
    , m_onComplete(std::move(onComplete))
{
    setWindowTitle(QStringLiteral("Auto-Save"));
    setFixedWidth(540);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(22);

    auto* icon = new QLabel(this);
    icon->setPixmap(SystemSymbol::pixmap(QStringLiteral("externaldrive.badge.checkmark"), QSize(38, 38),
                                         LibraryStyle::accent(*this), devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Save to your file automatically?"), this);
    title->setFont(LibraryStyle::font(LibraryStyle::TextStyle::title2, QFont::DemiBold));
    title->setAlignment(Qt::AlignHCenter);
    heading->addWidget(title, 0, Qt::AlignHCenter);
    auto* explanation = new QLabel(
        QStringLiteral("Whatever you type is always kept safe on this computer within seconds, and offered back if "
                       "Quirewell closes unexpectedly. This choice is only about your script file: save into it as "
                       "you write, or leave it untouched until you choose Save."),
        this);
    // Wrapping has to be on before heightForWidth() is asked below, or the height would not be
    // that of the wrapped text. The width of 430 fits the column, which has 540 - 2 x 28 = 484.
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignHCenter);
    // Sized by hand: a centred item in a layout does not ask its label for the wrapped height.
    explanation->setFixedSize(430, explanation->heightForWidth(430));
    LibraryStyle::setTextColor(*explanation, LibraryStyle::secondary(*this));
    heading->addWidget(explanation, 0, Qt::AlignHCenter);
    column->addLayout(heading);

    auto* box = new SettingsBox(this);
    auto* settings = new QVBoxLayout(box);
    settings->setContentsMargins(16, 16, 16, 16);
    settings->setSpacing(14);
    m_toggle = new QCheckBox(QStringLiteral("Save changes to the file automatically"), box);
    m_toggle->setFont(LibraryStyle::font(LibraryStyle::TextStyle::headline));
    m_toggle->setChecked(true);
    settings->addWidget(m_toggle);
    m_interval = new AutosaveIntervalControl(QStringLiteral("Auto-save every"), initialInterval, box);
    settings->addWidget(m_interval);
    auto* hint =
        new QLabel(QStringLiteral("You can change this anytime in Quirewell \u203A Settings \u203A Auto-Save."), box);
    hint->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption));
    LibraryStyle::setTextColor(*hint, LibraryStyle::secondary(*this));
    settings->addWidget(hint);
    column->addWidget(box);
    // The signal fires only on a change, so it does not set the starting state: the interval
    // begins enabled, which agrees with the switch turned on above. A disabled control still
    // reports its minutes, so the interval is stored even when the switch is off.
    connect(m_toggle, &QCheckBox::toggled, m_interval, &QWidget::setEnabled);

    auto* buttons = new QHBoxLayout;
    m_notNow = new QPushButton(QStringLiteral("Not Now"), this);
    // Push buttons in a dialog are auto-default, so without this Return would press "Not Now"
    // whenever it had the focus.
    m_notNow->setAutoDefault(false);
    buttons->addWidget(m_notNow);
    buttons->addStretch();
    m_useSettings = new QPushButton(QStringLiteral("Use These Settings"), this);
    m_useSettings->setDefault(true);
    LibraryStyle::makeProminent(*m_useSettings);
    buttons->addWidget(m_useSettings);
    column->addLayout(buttons);
    connect(m_notNow, &QPushButton::clicked, this, &AutosaveOnboardingView::notNow);
    connect(m_useSettings, &QPushButton::clicked, this, &AutosaveOnboardingView::useTheseSettings);
    adjustSize();
}

bool AutosaveOnboardingView::enablesAutosave() const
{
    return m_toggle->isChecked();
}

int AutosaveOnboardingView::intervalMinutes() const
{
    return m_interval->minutes();
}

void AutosaveOnboardingView::notNow()
{
    complete(false);
}

// With the switch turned off this stores the same answer as notNow(): saving off, the shown
// interval kept and the question marked as answered.
void AutosaveOnboardingView::useTheseSettings()
{
    complete(enablesAutosave());
}

void AutosaveOnboardingView::complete(bool enabled)
{
    if (m_closing)
        return;
    // Set before anything else runs, because the calls below reach outside code: a second click or
    // a nested call then returns above, and a close() made by the presenter is let through instead
    // of refused.
    m_closing = true;
    // Stored before the callback, so a presenter that reads the preferences in m_onComplete finds
    // the new answer there.
    m_preferences.completeOnboarding(enabled, intervalMinutes());
    // The callback may delete this dialog. The guarded pointer turns null in that case, and it
    // must be tested before isVisible(), which would otherwise run on a destroyed object. If the
    // callback has only hidden the dialog, done() is skipped as well.
    QPointer<AutosaveOnboardingView> self(this);
    if (m_onComplete)
        m_onComplete();
    // Closed here whatever the presenter does: an answered question must never keep its window blocked.
    if (self && isVisible())
        done(QDialog::Accepted);
}

void AutosaveOnboardingView::reject()
{
    // Only the two buttons answer the question; once they have, a close goes through as a dialog's does
    // (QDialog::closeEvent asks reject() to hide the dialog, and ignores the close while it is visible).
    if (m_closing)
        QDialog::reject();
}

// Escape goes to reject() directly, while the window's close button arrives here first, so both
// need the m_closing test. Ignoring the event keeps the window open with its choices unchanged.
void AutosaveOnboardingView::closeEvent(QCloseEvent* event)
{
    if (m_closing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
