/*
 * Builds a column of hint, link and two buttons, and keeps it in step with the access controller's
 * state. The constructor makes the widgets and connections once; refresh alone fills, shows and
 * hides them, at the end of construction and then on each stateChanged.
 */
#include "library/SignInLinkView.h"

#include "library/LibraryStyle.h"
#include "service/NativeAccessController.h"
#include "window/KeyboardFocusRing.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SignInLinkView::SignInLinkView(NativeAccessController& access, QWidget* parent)
    : QWidget(parent)
    , m_access(access)
{
    setObjectName(QStringLiteral("signInLink"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_hint = new QLabel(QStringLiteral("Your browser could not be opened. Open this link in a browser on any "
                                       "device and enter the code there."),
                        this);
    m_hint->setObjectName(QStringLiteral("signInLinkHint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    // In line with the link's text below it.
    m_hint->setContentsMargins(KeyboardFocusRing::clearance, 0, KeyboardFocusRing::clearance, 0);
    LibraryStyle::setTextColor(*m_hint, LibraryStyle::secondary(*this));
    column->addWidget(m_hint);
    // Plain text, never a live link: it is the writer's to copy or to open with the button.
    m_link = new QLabel(this);
    m_link->setObjectName(QStringLiteral("signInLinkAddress"));
    m_link->setTextFormat(Qt::PlainText);
    m_link->setWordWrap(true);
    m_link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_link->setFocusPolicy(Qt::StrongFocus);
    m_link->setAccessibleName(QStringLiteral("Sign-in link"));
    // The label paints its text from its very edge, where the keyboard's ring goes.
    constexpr int room = KeyboardFocusRing::clearance;
    m_link->setContentsMargins(room, room, room, room);
    column->addWidget(m_link);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    m_copy = new QPushButton(QStringLiteral("Copy Link"), this);
    // Inside a dialog a push button is auto-default, so Return could press it; with this off,
    // Return is left to the dialog's own default.
    m_copy->setAutoDefault(false);
    m_openAgain = new QPushButton(QStringLiteral("Open Browser Again"), this);
    m_openAgain->setAutoDefault(false);
    row->addWidget(m_copy);
    row->addWidget(m_openAgain);
    row->addStretch();
    column->addLayout(row);
    // The link is read from the controller at the click, so the copy follows the current state and
    // not the label's text.
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(m_access.state().verificationURL);
    });
    connect(m_openAgain, &QPushButton::clicked, &m_access, &NativeAccessController::openBrowserAgain);
    connect(&m_access, &NativeAccessController::stateChanged, this, &SignInLinkView::refresh);
    // The signal tells only of later changes, so a sign-in already waiting when the view is made
    // shows through this call.
    refresh();
}

void SignInLinkView::refresh()
{
    const NativeAccessState& state = m_access.state();
    // Connecting alone is not enough: until the page's address is known there is nothing to copy,
    // and the view stays hidden.
    const bool waiting = state.kind == NativeAccessState::Kind::connecting && !state.verificationURL.isEmpty();
    if (waiting) {
        m_link->setText(state.verificationURL);
        m_hint->setVisible(!state.browserOpened);
    }
    // Comes after the texts are set, so the view appears with its current link. Outside a wait the
    // label keeps its last text, hidden with the rest.
    setVisible(waiting);
}
