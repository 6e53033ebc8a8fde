/*
 * Shows the state of encryption in the settings and lets the user act on it. Signals from the
 * controller lead to rebuild, which discards the old content and lays out a new one: the status
 * line, a row for each way back in, the buttons of an unlocked account, an error and a closing
 * note. The widget pointers and m_rows describe the current content alone and are reset at the
 * start of each rebuild. Clicks go straight to the controller, and the section changes when its
 * signals come back, not in the click handlers.
 */
#include "crypto_screens/EncryptionSettingsSection.h"

#include "crypto_screens/EncryptionScreenControls.h"
#include "crypto_screens/EncryptionScreenStyle.h"
#include "crypto_screens/SupportCodeLine.h"
#include "navigator/InspectorComponents.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using Method = NativeEncryptionAccount::Method;
using StatusKind = NativeEncryptionController::Status::Kind;

namespace {

QString settingsSectionText(const char* text)
{
    return QCoreApplication::translate("EncryptionSettingsSection", text);
}

// A symbol 20 points wide beside a leading-aligned column of lines.
QWidget* labelled(const QString& symbol, QWidget* lines, const QColor& symbolColor, QWidget* parent)
{
    // The lines widget may arrive without a parent, as adding it to this row's layout gives it
    // one. A 14-point symbol is 16 pixels wide, so it fits the fixed 20 and the lines start at 20
    // + 8 = 28.
    auto* label = new QWidget(parent);
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* icon = new EncryptionSymbol(symbol, 14, symbolColor, label);
    icon->setFixedWidth(20);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(lines, 1);
    return label;
}

} // namespace

EncryptionSettingsSection::EncryptionSettingsSection(NativeEncryptionController& controller,
                                                     std::function<void()> showLibrary, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_showLibrary(std::move(showLibrary))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (auto signal :
         {&NativeEncryptionController::statusChanged, &NativeEncryptionController::accountChanged,
          &NativeEncryptionController::isWorkingChanged, &NativeEncryptionController::errorMessageChanged,
          &NativeEncryptionController::errorSupportCodeChanged,
          &NativeEncryptionController::unavailableSupportCodeChanged, &NativeEncryptionController::sheetChanged})
        connect(&m_controller, signal, this, &EncryptionSettingsSection::rebuild);
    // The content is first built here, so the section is complete before any signal arrives.
    rebuild();
}

QString EncryptionSettingsSection::name(const Method& method)
{
    // A label stored with the method wins over its kind; an empty one counts as none. A method
    // whose kind is not recognised still gets a name, from the last line, so its row can be shown
    // and removed like the others.
    if (method.label && !method.label->isEmpty())
        return *method.label;
    if (const std::optional<Method::Kind> kind = method.kind()) {
        switch (*kind) {
        case Method::Kind::passkey:
            return settingsSectionText("Passkey");
        case Method::Kind::recoveryKey:
            return settingsSectionText("Recovery key");
        case Method::Kind::iCloudKeychain:
            return settingsSectionText("iCloud Keychain");
        }
    }
    return settingsSectionText("Another way back in");
}

std::optional<QString> EncryptionSettingsSection::added(const Method& method, const ScreenplayCalendar& calendar)
{
    if (!method.createdAt)
        return std::nullopt;
    // An internet date-time: full date, "T", full time, a zone; fractional seconds optional.
    static const QRegularExpression internetDateTime(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    // Qt's ISO parser takes looser forms too, such as a bare date, so the shape is tested first.
    // "2024-03-05T10:15:00Z" passes, while "2024-03-05" gives no text.
    if (!internetDateTime.match(*method.createdAt).hasMatch())
        return std::nullopt;
    const QDateTime moment = QDateTime::fromString(*method.createdAt, Qt::ISODateWithMs);
    // The pattern checks digits, not ranges: "2024-13-05T10:15:00Z" matches it, but month 13 makes
    // the moment invalid.
    if (!moment.isValid())
        return std::nullopt;
    // The pattern names the fields wanted, year, full month and day; their order and wording are
    // left to the calendar.
    return settingsSectionText("Added %1").arg(calendar.format(moment, QStringLiteral("yMMMMd")));
}

QString EncryptionSettingsSection::symbol(const Method& method)
{
    if (const std::optional<Method::Kind> kind = method.kind()) {
        switch (*kind) {
        case Method::Kind::passkey:
            return QStringLiteral("person.badge.key");
        case Method::Kind::recoveryKey:
            return QStringLiteral("key");
        case Method::Kind::iCloudKeychain:
            return QStringLiteral("icloud");
        }
    }
    // Stands for a kind that is not recognised, in step with the general wording in name().
    return QStringLiteral("lock");
}

void EncryptionSettingsSection::rebuild()
{
    // Rebuilt whole; the old rows go once the event that changed them has finished with them.
    if (m_content) {
        // Hidden at once, because the deletion waits for the event loop and both contents would
        // otherwise be on screen together. A click on one of these buttons can itself lead here
        // through the controller, so deleting directly could destroy the button in the middle of
        // its own signal.
        m_content->hide();
        m_content->deleteLater();
    }
    // These point into the content being discarded. Whatever the new state does not build stays
    // null, so users of these pointers have to test them.
    m_statusLabel = m_statusDetail = nullptr;
    m_statusButton = m_newRecoveryKey = m_addPasskey = nullptr;
    m_statusSymbol.clear();
    m_rows.clear();
    m_error = nullptr;

    const auto& status = m_controller.status();
    setVisible(!status.is(StatusKind::notOffered));
    // Nothing is built for this state, and the section stays hidden until a later signal brings
    // another status.
    if (status.is(StatusKind::notOffered))
        return;

    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* heading = new QLabel(settingsSectionText("Privacy and encryption"), m_content);
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    column->addWidget(heading);

    auto* form = new QWidget(m_content);
    auto* rows = new QVBoxLayout(form);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    column->addWidget(new InspectorCard(form, m_content));

    addStatusLine(*rows);

    const auto& account = m_controller.account();
    // Rows appear in the account's own order. Without an account, or with its state at none, the
    // status line stands alone.
    if (account && account->state != NativeEncryptionAccount::State::none)
        for (const Method& method : account->methods)
            addMethodRow(*rows, method);

    if (status.is(StatusKind::unlocked)) {
        rows->addWidget(new InspectorDivider(12, form));
        auto* buttons = new QWidget(form);
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(12, 10, 12, 10);
        m_newRecoveryKey = new QPushButton(settingsSectionText("Make a New Recovery Key…"), buttons);
        row->addWidget(m_newRecoveryKey);
        connect(m_newRecoveryKey, &QPushButton::clicked, this, [this] {
            // The callback is optional, and calling an empty std::function would throw. It runs
            // before the controller is asked to present the sheet.
            if (m_showLibrary)
                m_showLibrary();
            m_controller.presentNewRecoveryKey();
        });
        // Without passkey support m_addPasskey stays null; the recovery key button is there either
        // way.
        if (m_controller.canUsePasskeys()) {
            m_addPasskey = new QPushButton(settingsSectionText("Add a Passkey…"), buttons);
            row->addWidget(m_addPasskey);
            connect(m_addPasskey, &QPushButton::clicked, this, [this] { m_controller.addPasskey(); });
        }
        row->addStretch();
        // Disabling the container disables both buttons together. They come back without further
        // code, because a change of isWorking rebuilds the section.
        buttons->setEnabled(!m_controller.isWorking());
        rows->addWidget(buttons);
    }

    // While a sheet is up the error is left out here. sheetChanged also rebuilds, so an error
    // still set when the sheet closes appears then.
    if (m_controller.errorMessage() && !m_controller.sheet()) {
        m_error = new EncryptionErrorText(m_content);
        m_error->setError(m_controller.errorMessage(), m_controller.errorSupportCode());
        column->addWidget(m_error);
    }

    auto* note = EncryptionScreenStyle::wrappingLabel(
        settingsSectionText(
            "Encryption covers your cloud copies. Scripts saved on this computer are never changed by it."),
        m_content);
    EncryptionScreenStyle::setTextColor(*note, EncryptionScreenStyle::secondary(*this));
    column->addWidget(note);
    // Qt does not at once show a child created under a widget already on screen, so the content is
    // shown here, after its rows are in place.
    m_content->show();
}

void EncryptionSettingsSection::addStatusLine(QVBoxLayout& rows)
{
    // The switch only fills in the local values and m_statusSymbol; the widgets are built once
    // below it. An empty detail or button text means that part is not created, so a new status
    // needs just its own case.
    const auto& status = m_controller.status();
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor secondary = EncryptionScreenStyle::secondary(*this);
    QString text;
    bool dim = false;
    QString detail;
    QString button;
    std::function<void()> action;
    switch (status.kind) {
    case StatusKind::inactive:
        m_statusSymbol = QStringLiteral("lock.shield");
        text = settingsSectionText("Sign in to Quirewell to keep your cloud scripts and notes private.");
        dim = true;
        break;
    case StatusKind::checking:
        m_statusSymbol = QStringLiteral("clock");
        text = settingsSectionText("Checking your account");
        dim = true;
        break;
    case StatusKind::needsSetup:
        m_statusSymbol = QStringLiteral("lock.shield");
        text = settingsSectionText("Keep your cloud scripts private so only you can read them.");
        button = settingsSectionText("Set Up…");
        action = [this] { m_controller.presentSetup(); };
        break;
    case StatusKind::locked:
        m_statusSymbol = QStringLiteral("lock");
        text = settingsSectionText("Your scripts are encrypted and locked on this computer.");
        button = settingsSectionText("Unlock…");
        action = [this] { m_controller.presentUnlock(); };
        break;
    case StatusKind::unlocked:
        // An unlocked account still migrating gets its own wording and the one detail line, since
        // its older scripts are not yet encrypted. With no account at hand the plain unlocked text
        // is used.
        if (m_controller.account() && m_controller.account()->state == NativeEncryptionAccount::State::migrating) {
            m_statusSymbol = QStringLiteral("lock.shield");
            text = settingsSectionText("Everything you save is encrypted. Some older scripts aren’t yet.");
            detail = settingsSectionText(
                "Scripts saved before encryption stay as they were until you encrypt them from your library.");
        } else {
            m_statusSymbol = QStringLiteral("checkmark.shield");
            text = settingsSectionText("Your scripts are encrypted. Only you can read them.");
        }
        break;
    case StatusKind::updateRequired:
        m_statusSymbol = QStringLiteral("arrow.down.circle");
        text = settingsSectionText("Update Quirewell to open your encrypted scripts.");
        break;
    case StatusKind::unavailable:
        m_statusSymbol = QStringLiteral("exclamationmark.triangle");
        text = status.message; // the controller's own text, shown as it is
        dim = true;
        break;
    case StatusKind::notOffered:
        return;
    }

    // Created without a parent; adding it to the form's layout at the end gives it one.
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(12, 10, 12, 10);
    auto* lines = new QWidget;
    auto* stack = new QVBoxLayout(lines);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    m_statusLabel = EncryptionScreenStyle::wrappingLabel(text, lines);
    EncryptionScreenStyle::setTextColor(*m_statusLabel, dim ? secondary : primary);
    stack->addWidget(m_statusLabel);
    if (!detail.isEmpty()) {
        m_statusDetail = EncryptionScreenStyle::wrappingLabel(detail, lines);
        EncryptionScreenStyle::setTextColor(*m_statusDetail, secondary);
        stack->addWidget(m_statusDetail);
    }
    if (status.is(StatusKind::unavailable)) {
        auto* code = new SupportCodeLine(lines);
        // This code belongs to the unavailable status and is separate from the code shown with an
        // error message at the foot of the section.
        code->setCode(m_controller.unavailableSupportCode(), Qt::AlignLeft);
        stack->addWidget(code);
    }
    row->addWidget(labelled(m_statusSymbol, lines, dim ? secondary : primary, line), 1);
    if (!button.isEmpty()) {
        // Stays enabled while the controller works: the controller checks the status itself.
        m_statusButton = new QPushButton(button, line);
        row->addWidget(m_statusButton, 0, Qt::AlignVCenter);
        // The action is copied into the handler, because the local variable is gone by the time of
        // a click. As with the recovery key, the library callback runs first if there is one.
        connect(m_statusButton, &QPushButton::clicked, this, [this, action] {
            if (m_showLibrary)
                m_showLibrary();
            action();
        });
    }
    rows.addWidget(line);
}

void EncryptionSettingsSection::addMethodRow(QVBoxLayout& rows, const Method& method)
{
    // The layout is already installed on the form, so its parent widget is that form. Each row
    // brings its own divider above it, which relies on the status line having been added first.
    auto* parent = rows.parentWidget();
    rows.addWidget(new InspectorDivider(12, parent));
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(12, 10, 12, 10);
    auto* lines = new QWidget;
    auto* stack = new QVBoxLayout(lines);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);

    MethodRow shown;
    shown.methodId = method.id;
    shown.symbol = symbol(method);
    shown.name = new QLabel(name(method), lines);
    shown.name->setTextFormat(Qt::PlainText);
    stack->addWidget(shown.name);
    // A missing or malformed date leaves shown.added unset and the row with its name alone.
    if (const auto text = added(method)) {
        shown.added = new QLabel(*text, lines);
        shown.added->setFont(EncryptionScreenStyle::font(EncryptionScreenStyle::TextStyle::caption));
        EncryptionScreenStyle::setTextColor(*shown.added, EncryptionScreenStyle::secondary(*this));
        stack->addWidget(shown.added);
    }
    row->addWidget(labelled(shown.symbol, lines, palette().color(QPalette::WindowText), line), 1);

    shown.remove = new QPushButton(settingsSectionText("Remove"), line);
    const bool removable = m_controller.canRemove(method);
    // Two separate reasons to disable: the controller refuses the removal, or it is busy. Only the
    // refusal gets a tooltip, so a removable method is simply greyed while work is under way.
    shown.remove->setEnabled(removable && !m_controller.isWorking());
    if (!removable)
        shown.remove->setToolTip(m_controller.status().is(StatusKind::unlocked)
                                     ? settingsSectionText("You need at least one way back in.")
                                     : settingsSectionText("Unlock your scripts on this computer first."));
    row->addWidget(shown.remove, 0, Qt::AlignVCenter);
    // No confirmation: the rule that one way back in stays is the controller's.
    connect(shown.remove, &QPushButton::clicked, this, [this, method] { m_controller.remove(method); });
    rows.addWidget(line);
    // Stored as a copy of the pointers; the widgets belong to the content and go with it, which is
    // why rebuild clears this list first.
    m_rows.append(shown);
}
