/*
 * Shows one switch and the texts that explain its present state, all read from the preferences
 * object. A click passes the choice to setEnabled(), and both the click and the changed signal end
 * in refresh(). That method alone sets the switch, the scope text, the note about this computer
 * and the error row, so they are brought up to date together.
 */
#include "settings/window/ListenAndAnalysisSettingsSection.h"

#include "icons/SystemSymbol.h"
#include "listen_optin/NativeListenAndAnalysisPreferences.h"
#include "settings/window/SettingsForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

QString ListenAndAnalysisSettingsSection::explanation()
{
    return QStringLiteral(
        "Apart from cloud sync, if you use it, these are the only features that send any of your script anywhere. "
        "Listen sends the scene you play to a voice service to be read aloud, and Analysis sends the draft to be read "
        "when you ask for notes. Turn this off and both are removed from the toolbar, the menus and every window, so "
        "neither can send anything. Your scripts and saving are unaffected.");
}

QString ListenAndAnalysisSettingsSection::scopeText(bool followsAccount)
{
    if (followsAccount)
        return QStringLiteral("You're signed in, so this is your account's setting. Turning it off here turns it off "
                              "in the browser and on your other computers, and turning it off on any of them turns it "
                              "off here.");
    return QStringLiteral("While you're signed out, this setting is for this computer only. Once you sign in, your "
                          "account's setting applies as well, and either one can turn Listen and Analysis off.");
}

QString ListenAndAnalysisSettingsSection::offOnThisComputerText()
{
    return QStringLiteral("They're off on this computer because they were turned off here while you were "
                          "signed out. Turn them on to use them here again.");
}

ListenAndAnalysisSettingsSection::ListenAndAnalysisSettingsSection(NativeListenAndAnalysisPreferences& preferences,
                                                                   QWidget* parent)
    : QWidget(parent)
    , m_preferences(&preferences)
{
    setObjectName(QStringLiteral("listenAndAnalysisSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_toggle = new QCheckBox(tr("Show Listen and Analysis"), this);
    column->addWidget(m_toggle);
    column->addWidget(SettingsForm::secondaryText(explanation(), this));
    m_scope = SettingsForm::secondaryText({}, this);
    column->addWidget(m_scope);
    m_offHere = SettingsForm::secondaryText(offOnThisComputerText(), this);
    column->addWidget(m_offHere);
    // The icon and the error text share one parent widget, so a single setVisible() shows or hides
    // both and a hidden row takes no space in the column.
    m_errorRow = new QWidget(this);
    auto* errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(m_errorRow);
    m_error = SettingsForm::secondaryText({}, m_errorRow);
    // The icon is drawn in the error text's own colour, which is why the label is created before
    // the pixmap.
    icon->setPixmap(SystemSymbol::pixmap(QStringLiteral("exclamationmark.triangle"), QSize(14, 14),
                                         m_error->palette().color(QPalette::WindowText)));
    errorLayout->addWidget(icon, 0, Qt::AlignTop);
    // MinimumExpanding makes the label's size hint its least height, so the layout does not
    // squeeze the wrapped text and cut off lines.
    m_error->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    errorLayout->addWidget(m_error, 1);
    column->addWidget(m_errorRow);

    connect(m_toggle, &QCheckBox::clicked, this, [this](bool on) {
        if (m_preferences) {
            // The write to the account goes on by itself; its end arrives as changed().
            auto writing = m_preferences->setEnabled(on);
            Q_UNUSED(writing);
        }
        // Qt has already flipped the box by the time of the click. Reading the state back here
        // corrects it if the preferences hold something else, even when no changed signal follows.
        refresh();
    });
    connect(&preferences, &NativeListenAndAnalysisPreferences::changed, this,
            &ListenAndAnalysisSettingsSection::refresh);
    refresh();
}

void ListenAndAnalysisSettingsSection::refresh()
{
    // Once the preferences are gone the section keeps what it last showed.
    if (!m_preferences)
        return;
    {
        // Setting the box here only mirrors the preferences, so its toggled signal is held back
        // from listeners.
        const QSignalBlocker quiet(m_toggle);
        // A value still being written wins over the stored one. If the writer turns the switch off
        // and savingValue() is false while isEnabled() is still true, the box shows off; when
        // savingValue() is empty again, isEnabled() decides.
        m_toggle->setChecked(m_preferences->savingValue().value_or(m_preferences->isEnabled()));
    }
    m_scope->setText(scopeText(m_preferences->followsAccount()));
    m_offHere->setVisible(m_preferences->isOffOnThisComputerOnly());
    const std::optional<QString> error = m_preferences->saveError();
    m_error->setText(error.value_or(QString()));
    // The row depends on whether an error exists, not on its text. A save without an error
    // therefore clears the old message and hides the icon with it.
    m_errorRow->setVisible(error.has_value());
    // A wrapped text that changed asks its rows again for the height it needs.
    m_error->updateGeometry();
    m_errorRow->updateGeometry();
    updateGeometry();
}
