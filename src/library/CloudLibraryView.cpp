/*
 * Shows the cloud pane as a stack of four pages: progress, connect, failure and documents. The
 * signals connected in the constructor all lead to render(), which reduces the access state and
 * the library state to one value in m_shows; renderState() then fills the matching page and brings
 * it forward. The pages are built once and reused, so what one state writes stays until another
 * overwrites it. The section of local copies is a single widget that moves between the connect and
 * failure pages as they are shown.
 */
#include "library/CloudLibraryView.h"

#include "icons/SystemSymbol.h"
#include "library/LibraryStyle.h"
#include "library/NativeCloudCopiesSection.h"
#include "library/SignInLinkView.h"
#include "service/NativeAccessController.h"
#include "service/encryption/NativeEncryptionController.h"
#include "window/WindowTabOrder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Where the local copies sit on a page: below its last control.
QVBoxLayout* copiesSlot(QVBoxLayout& column)
{
    // An empty slot takes no room in the column; it only keeps the place where renderState() later
    // adds the copies.
    auto* slot = new QVBoxLayout;
    slot->setContentsMargins(0, 0, 0, 0);
    column.addLayout(slot);
    return slot;
}

// The service errors' text for a script or listing that needs a newer version of the application.
const QString updateRequiredMessage = QStringLiteral("Update Quirewell to open your encrypted scripts.");

QLabel* symbolLabel(const QString& name, int side, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(
        SystemSymbol::pixmap(name, QSize(side, side), LibraryStyle::secondary(*parent), parent->devicePixelRatioF()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* centredText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // The format also holds for texts set later, so a failure message put into such a label is
    // shown as typed, with no markup interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    // A wrapped text takes its whole measure; a narrower hint would cut it.
    label->setFixedWidth(470);
    LibraryStyle::setTextColor(*label, LibraryStyle::secondary(*parent));
    return label;
}

} // namespace

// The cloud library, the shared source and the notifications are held by reference and must
// outlive the view. `access` and `encryption` may be null: without access the view counts as
// signed out and its connect buttons do nothing. The coordination and the parts are the view's own
// copies.
CloudLibraryView::CloudLibraryView(CloudDocumentLibrary& cloudLibrary, SharedWithYouSource& shared,
                                   LibraryNotifications& notifications, NativeAccessController* access,
                                   NativeEncryptionController* encryption, CloudLibraryCoordination coordination,
                                   CloudLibraryParts parts, std::shared_ptr<NativeSharedClock> clock, QWidget* parent)
    : QWidget(parent)
    , m_cloudLibrary(cloudLibrary)
    , m_shared(shared)
    , m_notifications(notifications)
    , m_access(access)
    , m_encryption(encryption)
    , m_coordination(std::move(coordination))
    , m_parts(std::move(parts))
    , m_clock(std::move(clock))
    , m_filter(CloudLibraryFilter::all())
{
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    // All four pages must exist before the render() that ends the constructor, since it writes to
    // their labels and selects one of them.
    m_progressPage = makeProgressPage();
    m_connectPage = makeConnectPage();
    m_failurePage = makeFailurePage();
    m_documentsPage = makeDocumentsPage();
    for (QWidget* page : {m_progressPage, m_connectPage, m_failurePage, m_documentsPage})
        m_pages->addWidget(page);
    column->addWidget(m_pages);

    // One handler serves every signal, so render() has to bear being called at any time and
    // several times in a row. It reads the current states afresh and takes nothing from the signal
    // itself.
    const auto redraw = [this] { render(); };
    connect(&cloudLibrary, &CloudDocumentLibrary::stateChanged, this, redraw);
    connect(&cloudLibrary, &CloudDocumentLibrary::rowsChanged, this, redraw);
    connect(&cloudLibrary, &CloudDocumentLibrary::folderRowsChanged, this, redraw);
    connect(&cloudLibrary, &CloudDocumentLibrary::openingDocumentIDChanged, this, redraw);
    connect(&cloudLibrary, &CloudDocumentLibrary::isRefreshingChanged, this, redraw);
    connect(&cloudLibrary, &CloudDocumentLibrary::inlineMessageChanged, this, redraw);
    connect(&shared, &SharedWithYouSource::changed, this, redraw);
    if (access)
        connect(access, &NativeAccessController::stateChanged, this, redraw);
    if (encryption)
        connect(encryption, &NativeEncryptionController::accountChanged, this, redraw);
    render();
}

CloudLibraryView::~CloudLibraryView() = default;

void CloudLibraryView::setFilter(const CloudLibraryFilter& filter)
{
    // Choosing the filter already in use returns here, which spares a redraw.
    if (filter == m_filter)
        return;
    m_filter = filter;
    render();
}

void CloudLibraryView::setNotices(QWidget* notices)
{
    m_noticesSlot->addWidget(notices);
    // Placed after the list was made, the notices joined the window's keyboard order at its end, after the
    // list below them: their controls go where they are drawn, after the header's last control, before the
    // shared notice lines' and the list.
    QWidget* below = m_sharedNotices ? m_sharedNotices : m_content;
    // `below` is what is drawn right under the notices: the shared notice lines if there are any,
    // otherwise the list.
    WindowTabOrder::placeAbove(*below, WindowTabOrder::controlsOf(*notices), [&](QWidget* widget) {
        return notices->isAncestorOf(widget) || (m_sharedNotices && m_sharedNotices->isAncestorOf(widget));
    });
}

void CloudLibraryView::setCopies(NativeCloudCopiesSection* copies)
{
    m_copies = copies;
    // What to show has not changed, only what the page holds, so renderState() is enough. A hidden
    // view skips the reload below, because showEvent() does it when the view appears.
    renderState();
    if (isVisible())
        m_copies->model().reload();
}

void CloudLibraryView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    render();
    // A spontaneous show comes from the window system, as when a minimised window is restored;
    // only a show made by the application reloads the copies.
    if (m_copies && !event->spontaneous())
        m_copies->model().reload();
}

void CloudLibraryView::render()
{
    const NativeAccessState access = m_access ? m_access->state() : NativeAccessState::signedOut();
    const CloudLibraryState& state = m_cloudLibrary.state();
    // The first match wins, so the order of the tests is the priority. A failed access shows
    // accessFailure even while the library still has documents. Loading also depends on the
    // previous value of m_shows: from documents it stays documents, while from connect it becomes
    // loading.
    if (access.kind == NativeAccessState::Kind::connecting)
        m_shows = Shows::signInProgress;
    else if (access.kind == NativeAccessState::Kind::failed)
        m_shows = Shows::accessFailure;
    else if (state.kind == CloudLibraryState::Kind::connecting)
        m_shows = Shows::signInProgress;
    else if (state.kind == CloudLibraryState::Kind::failed)
        m_shows = Shows::libraryFailure;
    else if (state.kind == CloudLibraryState::Kind::disconnected)
        m_shows = Shows::connect;
    else if (state.kind == CloudLibraryState::Kind::loading)
        // Loading again, the list stays (its header shows the refresh): a library with no scripts of its own
        // loads each time as if for the first, while the list holds the scripts shared with the writer.
        m_shows = m_shows == Shows::documents ? Shows::documents : Shows::loading;
    else
        m_shows = Shows::documents;
    renderState();
}

// Fills and selects the page for m_shows without deciding it again, which is why setCopies() can
// call it alone. The states are read once more here for the codes and messages the pages display.
void CloudLibraryView::renderState()
{
    const NativeAccessState access = m_access ? m_access->state() : NativeAccessState::signedOut();
    const CloudLibraryState& state = m_cloudLibrary.state();
    switch (m_shows) {
    case Shows::signInProgress: {
        // Either the access controller or the library can be the one signing in. The code comes
        // from the access controller while that is connecting, otherwise from the library; until
        // there is a code, the "Starting secure browser sign-in…" text is shown.
        const std::optional<QString> code =
            access.kind == NativeAccessState::Kind::connecting ? access.userCode : state.userCode;
        m_progressTitle->setText(QStringLiteral("Finish signing in in your browser"));
        m_progressDetail->setText(code ? QStringLiteral("Confirmation code: ") + *code
                                       : QStringLiteral("Starting secure browser sign-in…"));
        m_cancel->show();
        m_pages->setCurrentWidget(m_progressPage);
        break;
    }
    // Sign-in and loading share the progress page, so each case must set the title, the detail and
    // the Cancel button. Leaving one out would show what the other case left behind.
    case Shows::loading:
        m_progressTitle->setText(QStringLiteral("Loading Quirewell Cloud"));
        m_progressDetail->setText(QStringLiteral("Your local screenplays remain available while this loads."));
        m_cancel->hide();
        m_pages->setCurrentWidget(m_progressPage);
        break;
    case Shows::accessFailure:
    case Shows::libraryFailure: {
        const bool fromAccess = m_shows == Shows::accessFailure;
        const QString message = fromAccess ? access.message : state.description;
        m_failureMessage->setText(message);
        // Only a library failure has a support code. Passing none for an access failure also
        // removes the line that an earlier library failure left on the page.
        placeSupportCode(m_failureCodeSlot, m_failureCode,
                         fromAccess ? std::nullopt : m_cloudLibrary.failureSupportCode(), Qt::AlignHCenter);
        // The choice rests on the exact text of the message. Equal to updateRequiredMessage, it
        // offers the update check; with any difference in wording, "Reconnect…" and "Try Again"
        // appear instead. The constant must therefore match the text of the service errors.
        const bool updateRequired = message == updateRequiredMessage;
        m_checkForUpdates->setVisible(updateRequired);
        m_failureActions->setVisible(!updateRequired);
        // Adding a widget that sits in another layout moves it, so the one copies section leaves
        // the connect page here and goes back when that page is shown again.
        if (m_copies)
            m_failureCopiesSlot->addWidget(m_copies);
        m_pages->setCurrentWidget(m_failurePage);
        break;
    }
    case Shows::connect:
        if (m_copies)
            m_connectCopiesSlot->addWidget(m_copies);
        m_pages->setCurrentWidget(m_connectPage);
        break;
    case Shows::documents:
        // The page is filled before it is brought forward, so rows from an earlier state do not
        // appear first.
        renderDocuments();
        m_pages->setCurrentWidget(m_documentsPage);
        break;
    }
}

void CloudLibraryView::placeSupportCode(QVBoxLayout* slot, QWidget*& line, const std::optional<QString>& code,
                                        Qt::Alignment alignment)
{
    // `line` refers to the caller's own pointer. The old widget is deleted, which also takes it
    // out of the slot, and the pointer is then replaced, with null when there is no line to show.
    // The next call can thus delete it again without a check; on the first call the pointer is
    // null and the delete does nothing.
    delete line;
    line = m_parts.makeSupportCodeLine(code, alignment, this);
    if (line)
        slot->addWidget(line);
}

// Stops the sign-in that is running, asking the library first; if both are connecting, a click
// cancels the library's alone. When neither is connecting any longer, a late click does nothing.
void CloudLibraryView::cancel()
{
    if (m_cloudLibrary.state().kind == CloudLibraryState::Kind::connecting)
        m_cloudLibrary.cancelConnection();
    else if (m_access && m_access->state().kind == NativeAccessState::Kind::connecting)
        m_access->cancelSignIn();
}

void CloudLibraryView::signOut()
{
    if (m_access)
        m_access->signOut();
    m_cloudLibrary.disconnect();
}

// The result refers to members of this view, so it must not be kept beyond the view's life. It
// always carries the notifications, so newScript() can ask for the sign-in sheet from here.
CloudLibraryActions::Context CloudLibraryView::actionContext() const
{
    return {m_cloudLibrary, m_encryption, m_coordination, &m_notifications};
}

QWidget* CloudLibraryView::makeProgressPage()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(14);
    // This stretch and the one at the end of the column share the spare height, which keeps the
    // contents in the middle of the page.
    column->addStretch();
    column->addWidget(LibraryStyle::makeProgressIndicator(page, true), 0, Qt::AlignHCenter);
    m_progressTitle = new QLabel(page);
    m_progressTitle->setFont(LibraryStyle::font(LibraryStyle::TextStyle::title2, QFont::DemiBold));
    column->addWidget(m_progressTitle, 0, Qt::AlignHCenter);
    // Left empty here; renderState() writes the text each time the page is selected.
    m_progressDetail = centredText(QString(), page);
    column->addWidget(m_progressDetail, 0, Qt::AlignHCenter);
    if (m_access) {
        // Centred by stretches rather than by alignment: an aligned item gets only its hinted height, which
        // cut its wrapped lines short.
        auto* link = new SignInLinkView(*m_access, page);
        link->setFixedWidth(440);
        auto* centred = new QHBoxLayout;
        centred->addStretch();
        centred->addWidget(link);
        centred->addStretch();
        column->addLayout(centred);
    }
    m_cancel = new QPushButton(QStringLiteral("Cancel"), page);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &CloudLibraryView::cancel);
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

QWidget* CloudLibraryView::makeConnectPage()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 0, 28, 0);
    column->setSpacing(18);
    column->addStretch();
    column->addWidget(symbolLabel(QStringLiteral("cloud"), 42, page), 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Quirewell Cloud"), page);
    title->setFont(LibraryStyle::font(LibraryStyle::TextStyle::title, QFont::DemiBold));
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(centredText(QStringLiteral("Connect your account to edit your Quirewell Cloud scripts on this "
                                                 "computer. Scripts on this computer never wait for the network."),
                                  page),
                      0, Qt::AlignHCenter);
    m_connect = new QPushButton(QStringLiteral("Connect Cloud Account…"), page);
    LibraryStyle::makeProminent(*m_connect);
    // The access controller is tested at the click, so the page can be built without one.
    connect(m_connect, &QPushButton::clicked, this, [this] {
        if (m_access)
            m_access->connect();
    });
    column->addWidget(m_connect, 0, Qt::AlignHCenter);
    m_connectCopiesSlot = copiesSlot(*column);
    column->addStretch();
    return page;
}

QWidget* CloudLibraryView::makeFailurePage()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 0, 28, 0);
    column->setSpacing(14);
    column->addStretch();
    column->addWidget(symbolLabel(QStringLiteral("exclamationmark.icloud"), 38, page), 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Quirewell Cloud is unavailable"), page);
    title->setFont(LibraryStyle::font(LibraryStyle::TextStyle::title2, QFont::DemiBold));
    column->addWidget(title, 0, Qt::AlignHCenter);
    m_failureMessage = centredText(QString(), page);
    column->addWidget(m_failureMessage, 0, Qt::AlignHCenter);
    // Holds the line that placeSupportCode() makes anew at each failure, between the message and
    // the buttons.
    m_failureCodeSlot = new QVBoxLayout;
    m_failureCodeSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_failureCodeSlot);

    // Takes turns with the row of actions below: renderState() shows one and hides the other
    // according to the message.
    m_checkForUpdates = new QPushButton(QStringLiteral("Check for Updates…"), page);
    LibraryStyle::makeProminent(*m_checkForUpdates);
    connect(m_checkForUpdates, &QPushButton::clicked, this, [this] { m_coordination.checkForUpdatesAsked(); });
    column->addWidget(m_checkForUpdates, 0, Qt::AlignHCenter);

    // The two buttons share a parent widget so that renderState() can hide or show them in one
    // call.
    m_failureActions = new QWidget(page);
    auto* actions = new QHBoxLayout(m_failureActions);
    actions->setContentsMargins(0, 0, 0, 0);
    m_reconnect = new QPushButton(QStringLiteral("Reconnect…"), m_failureActions);
    LibraryStyle::makeProminent(*m_reconnect);
    connect(m_reconnect, &QPushButton::clicked, this, [this] {
        if (m_access)
            m_access->connect();
    });
    actions->addWidget(m_reconnect);
    m_tryAgain = new QPushButton(QStringLiteral("Try Again"), m_failureActions);
    m_tryAgain->setAutoDefault(false);
    // Goes straight to the library, so it works without an access controller; "Reconnect…" is the
    // button that starts a new sign-in.
    connect(m_tryAgain, &QPushButton::clicked, &m_cloudLibrary, &CloudDocumentLibrary::refresh);
    actions->addWidget(m_tryAgain);
    column->addWidget(m_failureActions, 0, Qt::AlignHCenter);
    m_failureCopiesSlot = copiesSlot(*column);
    column->addStretch();
    return page;
}
