/*
 * Shows the access controller's account state as a block of labels and buttons, and replaces the
 * block whenever the state or the notice changes. A click goes straight to the controller; when
 * the controller then signals a change, rebuild() drops the old block and asks stateBlock() for a
 * new one. Between rebuilds the pane keeps only a pointer to the current block, so what it shows
 * is the controller's state at the moment of building. The helpers ahead of the pane build the
 * labels, headlines and button rows that the blocks share.
 */
#include "settings/NativeAccountSettingsPane.h"

#include "icons/SystemSymbol.h"
#include "library/LibraryStyle.h"
#include "library/SignInLinkView.h"
#include "service/NativeAccessController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using LibraryStyle::TextStyle;

namespace NativeAccessNoticeText {

// Only couldNotConnect uses the notice's own message; signInAgain has a fixed sentence. A kind
// matching neither case gives an empty text.
QString text(const NativeAccessNotice& notice)
{
    switch (notice.kind) {
    case NativeAccessNotice::Kind::couldNotConnect:
        // The message is the service's or the keyring's, shown as it came.
        return notice.message + u' ' + QStringLiteral("Nothing has changed on this computer.");
    case NativeAccessNotice::Kind::signInAgain:
        return QStringLiteral("Your sign-in has ended. Sign in again for Quirewell Cloud and other online features.");
    }
    return {};
}

} // namespace NativeAccessNoticeText

namespace {

// A text shown verbatim: never read as rich text, wrapping to the pane's width.
QLabel* plainLabel(const QString& text, QWidget* parent, bool selectable = false)
{
    auto* label = new QLabel(text, parent);
    // QLabel's default format guesses whether a text is HTML, so an account name or service
    // message containing angle brackets could otherwise lose characters on screen.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent, bool selectable = false)
{
    QLabel* label = plainLabel(text, parent, selectable);
    LibraryStyle::setTextColor(*label, LibraryStyle::secondary(*parent));
    return label;
}

// A headline: a symbol and a text in title2 semibold.
QWidget* headline(const QString& text, const QString& symbol, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QFont font = LibraryStyle::font(TextStyle::title2, QFont::DemiBold);
    // The symbol is a square as tall as one line of the title font, so it follows the font when
    // the title2 style changes size.
    const int side = QFontMetrics(font).height();
    auto* image = new QLabel(row);
    image->setPixmap(
        SystemSymbol::pixmap(symbol, QSize(side, side), LibraryStyle::primary(*parent), parent->devicePixelRatioF()));
    layout->addWidget(image);
    auto* title = plainLabel(text, row);
    // Undoes the wrapping plainLabel() turned on: a headline stays on one line, and the stretch
    // after it takes up the spare width.
    title->setWordWrap(false);
    title->setFont(font);
    layout->addWidget(title);
    layout->addStretch();
    return row;
}

QPushButton* button(const QString& title, bool prominent, QWidget* parent)
{
    auto* result = new QPushButton(title, parent);
    if (prominent)
        LibraryStyle::makeProminent(*result);
    return result;
}

// A row of buttons at the leading edge.
QHBoxLayout* buttonRow(QVBoxLayout* column)
{
    // Created without a parent because addLayout() hands it to the column, which then owns it.
    // Callers add their buttons first and a stretch last; that stretch is what keeps the buttons
    // at the leading edge.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    return row;
}

} // namespace

NativeAccountSettingsPane::NativeAccountSettingsPane(NativeAccessController& access, QWidget* parent)
    : QWidget(parent)
    , m_access(&access)
{
    setObjectName(QStringLiteral("accountSettingsPane"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(22, 22, 22, 22);
    m_column->setSpacing(18);
    // This stretch stays the last item for the pane's whole life. rebuild() inserts the block at
    // index 0, ahead of it, so the block sits at the top and spare height gathers below.
    m_column->addStretch();
    connect(&access, &NativeAccessController::stateChanged, this, &NativeAccountSettingsPane::rebuild);
    connect(&access, &NativeAccessController::noticeChanged, this, &NativeAccountSettingsPane::rebuild);
    // The signals report later changes only, so the first block has to be built here.
    rebuild();
}

void NativeAccountSettingsPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Read from the palette at each paint, so the background follows a change of colour scheme.
    // The alpha below works out at 0.18 * 0.18 = 0.0324, a tint of about three percent.
    QColor fill = palette().color(QPalette::WindowText);
    // The quaternary level of the text colour, at the pane's 0.18 opacity.
    fill.setAlphaF(0.18f * 0.18f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, fill);
}

void NativeAccountSettingsPane::rebuild()
{
    // Null on the first call from the constructor, when there is no earlier block to remove.
    if (m_block) {
        m_column->removeWidget(m_block);
        // Deferred: the rebuild may come from one of the block's own buttons.
        m_block->hide();
        // Until the event loop deletes it, the old block is still a child of the pane. It was
        // taken out of the layout and hidden above so that it neither takes up space nor shows
        // through the new block in the meantime.
        m_block->deleteLater();
        m_block = nullptr;
    }
    // The pointer clears itself when the controller is destroyed. The old block is already gone by
    // then, so the pane is left empty, and stateBlock() can rely on a live controller.
    if (!m_access)
        return;
    m_block = stateBlock();
    m_column->insertWidget(0, m_block);
    m_block->show();
}

QWidget* NativeAccountSettingsPane::stateBlock()
{
    NativeAccessController* access = m_access;
    // The reference is used only while the block is being built. The labels hold their own copies
    // of the texts, so a later change of state does not reach them except through a rebuild.
    const NativeAccessState& state = access->state();
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("accountState"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(state.kind == NativeAccessState::Kind::account ? 14 : 12);

    switch (state.kind) {
    case NativeAccessState::Kind::signedOut: {
        column->addWidget(secondaryLabel(QStringLiteral("You are not signed in."), block));
        QPushButton* signIn = button(QStringLiteral("Sign In in Browser…"), true, block);
        // The controller is the receiver, so Qt drops the connection by itself if the controller
        // is destroyed while the block is still on screen. The other buttons are wired the same
        // way.
        connect(signIn, &QPushButton::clicked, access, &NativeAccessController::connect);
        QHBoxLayout* row = buttonRow(column);
        row->addWidget(signIn);
        row->addStretch();
        break;
    }
    case NativeAccessState::Kind::connecting: {
        column->addWidget(headline(QStringLiteral("Finish signing in in your browser"),
                                   QStringLiteral("person.crop.circle.badge.clock"), block));
        // The code is optional. Without one the block still offers the link, the progress bar and
        // Cancel.
        if (state.userCode) {
            QLabel* code = plainLabel(*state.userCode, block, true);
            code->setObjectName(QStringLiteral("userCode"));
            QFont font = LibraryStyle::font(TextStyle::title3, QFont::DemiBold);
            // The hint guides Qt to a fixed-width substitute where no family of the name set below
            // is installed.
            font.setStyleHint(QFont::Monospace);
            font.setFamily(QStringLiteral("monospace"));
            code->setFont(font);
            column->addWidget(code);
        }
        column->addWidget(new SignInLinkView(*access, block));
        auto* progress = new QProgressBar(block);
        progress->setRange(0, 0); // indeterminate
        progress->setTextVisible(false);
        progress->setMaximumWidth(240);
        column->addWidget(progress);
        QPushButton* cancel = button(QStringLiteral("Cancel"), false, block);
        connect(cancel, &QPushButton::clicked, access, &NativeAccessController::cancelSignIn);
        QHBoxLayout* row = buttonRow(column);
        row->addWidget(cancel);
        row->addStretch();
        break;
    }
    case NativeAccessState::Kind::account: {
        // The pane shows a notice in this state only. One that arrives in another state still
        // causes a rebuild, but its text does not appear.
        const std::optional<NativeAccessNotice>& notice = access->notice();
        // An ended sign-in keeps the account state, with name and email still shown; it changes
        // the headline and adds a button. A couldNotConnect notice leaves the headline at "Signed
        // in" and adds only its text.
        const bool signInAgain = notice && notice->kind == NativeAccessNotice::Kind::signInAgain;
        column->addWidget(
            signInAgain ? headline(QStringLiteral("Sign in again"),
                                   QStringLiteral("person.crop.circle.badge.exclamationmark"), block)
                        : headline(QStringLiteral("Signed in"), QStringLiteral("person.crop.circle.fill"), block));
        auto* identity = new QVBoxLayout;
        identity->setSpacing(4);
        QLabel* name = plainLabel(state.name, block);
        name->setFont(LibraryStyle::font(TextStyle::headline));
        identity->addWidget(name);
        identity->addWidget(secondaryLabel(state.email, block, true));
        column->addLayout(identity);
        if (notice) {
            QLabel* text = secondaryLabel(NativeAccessNoticeText::text(*notice), block);
            text->setObjectName(QStringLiteral("notice"));
            // Callout: a little smaller than body text.
            QFont callout = LibraryStyle::font(TextStyle::body);
            // Scaled from the body font and not fixed, so a 13-point body gives 12 points and a
            // 26-point one gives 24.
            callout.setPointSizeF(callout.pointSizeF() * 12.0 / 13.0);
            text->setFont(callout);
            column->addWidget(text);
        }
        QHBoxLayout* row = buttonRow(column);
        if (signInAgain) {
            QPushButton* again = button(QStringLiteral("Sign In Again…"), true, block);
            connect(again, &QPushButton::clicked, access, &NativeAccessController::connect);
            row->addWidget(again);
        }
        // Offered with or without a notice, so a writer whose sign-in has ended can also leave the
        // account instead of renewing it.
        QPushButton* signOut = button(QStringLiteral("Sign Out"), false, block);
        connect(signOut, &QPushButton::clicked, access, &NativeAccessController::signOut);
        row->addWidget(signOut);
        row->addStretch();
        break;
    }
    case NativeAccessState::Kind::failed: {
        column->addWidget(
            headline(QStringLiteral("Account unavailable"), QStringLiteral("exclamationmark.triangle"), block));
        column->addWidget(secondaryLabel(state.message, block, true));
        // A retry makes the same controller call as the first sign-in; nothing of the failed
        // attempt is passed along from here.
        QPushButton* retry = button(QStringLiteral("Try Again"), true, block);
        connect(retry, &QPushButton::clicked, access, &NativeAccessController::connect);
        QHBoxLayout* row = buttonRow(column);
        row->addWidget(retry);
        row->addStretch();
        break;
    }
    }
    return block;
}
