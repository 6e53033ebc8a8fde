/*
 * Shows access requests and new-share notices as lines with buttons, and hides itself when there
 * are none of either. Each change of the library runs redraw(), which discards the old lines and
 * builds new ones from the current state, so no line is updated in place. The buttons capture
 * copies of what they act on and a weak pointer to the library, then start a coroutine or hand
 * over to the library's actions. Last of all, the new buttons are put into the window's keyboard
 * order.
 */
#include "shared_library_views/NativeSharedNoticeLines.h"

#include "icons/SystemSymbol.h"
#include "library/LibraryStyle.h"
#include "shared_library/NativeSharedLibrary.h"
#include "shared_library/NativeSharedLibraryActions.h"
#include "shared_library/NativeSharedLibraryModel.h"
#include "shared_library/NativeSharedOpener.h"
#include "window/WindowTabOrder.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Takes its arguments by value, because a redraw may delete the clicked button and its captures
// while the approval is still waiting. The outcome is not passed on to the button.
QCoro::Task<void> approve(QPointer<NativeSharedLibrary> shared, NativeAccessRequestLine line,
                          std::shared_ptr<NativeSharedOpener> opener)
{
    if (!shared || !opener)
        co_return;
    // The library gets a way to open the script's session, not a session. The captured shared
    // pointer keeps the opener alive as long as this callback.
    NativeSharedLibrary::SessionOpener with = [opener](NativeSharedLibraryRow row) {
        return opener->openSharedSession(std::move(row));
    };
    auto approving = shared->approveRequest(std::move(line), std::move(with));
    co_await approving;
}

QCoro::Task<void> decline(QPointer<NativeSharedLibrary> shared, NativeAccessRequestLine line)
{
    if (!shared)
        co_return;
    auto declining = shared->declineRequest(std::move(line));
    co_await declining;
}

} // namespace

NativeSharedNoticeLines::NativeSharedNoticeLines(NativeSharedLibrary& shared,
                                                 std::shared_ptr<NativeSharedOpener> opener, QWidget* parent)
    : QWidget(parent)
    , m_shared(shared)
    , m_opener(std::move(opener))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The lines have a widget of their own, so redraw() can empty its layout without touching the
    // divider, and buttons() finds only theirs.
    m_lines = new QWidget(this);
    m_linesLayout = new QVBoxLayout(m_lines);
    m_linesLayout->setContentsMargins(28, 12, 28, 12);
    m_linesLayout->setSpacing(8);
    layout->addWidget(m_lines);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    connect(&shared, &NativeSharedLibrary::changed, this, &NativeSharedNoticeLines::redraw);
    // The signal reports later changes only; this call draws what the library already holds.
    redraw();
}

QStringList NativeSharedNoticeLines::lineTexts() const
{
    return m_texts;
}

QList<QPushButton*> NativeSharedNoticeLines::buttons() const
{
    return m_lines->findChildren<QPushButton*>();
}

void NativeSharedNoticeLines::redraw()
{
    // takeAt() hands over the layout item, which must be deleted here. Deleting it does not delete
    // its widget, so the widget is dealt with separately.
    while (QLayoutItem* item = m_linesLayout->takeAt(0)) {
        // Later, not now: the button being clicked may be among them.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Detached at once, so buttons() and the tab order no longer find the old buttons,
            // although they are deleted only when control is back in the event loop.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    m_texts.clear();
    const QList<NativeAccessRequestLine>& requests = m_shared.accessLines();
    const QList<NativeSharedNoticeLine> notices =
        NativeSharedLibraryModel::noticeLines(m_shared.notices(), m_shared.rows());
    // Hides the divider along with the lines.
    setVisible(!requests.isEmpty() || !notices.isEmpty());
    // While a script is opening, the buttons that would open or approve are disabled. Decline
    // needs no window and stays enabled.
    const bool opening = m_shared.openingId().has_value();
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor secondary = LibraryStyle::secondary(*this);
    // A click may come after the library is gone; the captured pointer is then null, where a
    // reference would dangle.
    const QPointer<NativeSharedLibrary> shared(&m_shared);

    const auto line = [&](const QString& symbol) {
        auto* widget = new QWidget(m_lines);
        auto* row = new QHBoxLayout(widget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* icon = new QLabel(widget);
        icon->setPixmap(SystemSymbol::pixmap(symbol, QSize(18, 18), accent, devicePixelRatioF()));
        row->addWidget(icon);
        m_linesLayout->addWidget(widget);
        widget->show();
        return std::pair{widget, row};
    };
    // Records each main text as its label is made, so lineTexts() follows the drawn order. The
    // email below a request is not included.
    const auto text = [&](const QString& shown, QWidget* parent) {
        auto* label = new QLabel(shown, parent);
        label->setTextFormat(Qt::PlainText);
        label->setFont(LibraryStyle::font(LibraryStyle::TextStyle::callout));
        m_texts.append(shown);
        return label;
    };

    for (const NativeAccessRequestLine& request : requests) {
        auto [widget, row] = line(QStringLiteral("person.crop.circle.badge.questionmark"));
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(text(request.text, widget));
        auto* email = new QLabel(request.request ? request.request->email : QString(), widget);
        email->setTextFormat(Qt::PlainText);
        email->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption));
        LibraryStyle::setTextColor(*email, secondary);
        column->addWidget(email);
        // The stretch gives the spare width to the texts and keeps the buttons at the trailing
        // edge.
        row->addLayout(column, 1);
        auto* declineButton = new QPushButton(QStringLiteral("Decline"), widget);
        // The capture copies the request, since the loop's reference does not last until the
        // click.
        connect(declineButton, &QPushButton::clicked, this, [shared, request] { decline(shared, request); });
        row->addWidget(declineButton);
        // A request with a title can be approved right here. One without it gets a button that
        // opens the script instead.
        if (request.title) {
            auto* letIn = new QPushButton(QStringLiteral("Let them in"), widget);
            letIn->setEnabled(!opening);
            connect(letIn, &QPushButton::clicked, this,
                    [shared, request, opener = m_opener] { approve(shared, request, opener); });
            row->addWidget(letIn);
        } else {
            auto* open = new QPushButton(QStringLiteral("Open"), widget);
            open->setEnabled(!opening);
            connect(open, &QPushButton::clicked, this, [shared, id = request.documentId, opener = m_opener] {
                // The share sheet is where such a request is answered; it is asked for even when nothing opens.
                if (opener)
                    opener->requestShareSheet(id);
                NativeSharedLibraryActions::openDocument(id, shared, opener);
            });
            row->addWidget(open);
        }
    }
    // Notices come after the requests. Two requests and one notice make three lines and five
    // buttons: two for each request and one for the notice.
    for (const NativeSharedNoticeLine& notice : notices) {
        auto [widget, row] = line(QStringLiteral("person.crop.circle.badge.plus"));
        row->addWidget(text(notice.text, widget), 1);
        auto* open = new QPushButton(QStringLiteral("Open"), widget);
        open->setEnabled(!opening);
        connect(open, &QPushButton::clicked, this, [shared, id = notice.documentId, opener = m_opener] {
            NativeSharedLibraryActions::openDocument(id, shared, opener);
        });
        row->addWidget(open);
    }
    placeInTabOrder();
}

void NativeSharedNoticeLines::placeInTabOrder()
{
    // Buttons made now join the window's keyboard order at its end, after the list below them: they go
    // where they are drawn, after the last control that comes before the lines.
    QList<QWidget*> controls;
    for (QPushButton* button : buttons())
        controls.append(button);
    // The predicate tells the widgets inside these lines from the others in the window.
    WindowTabOrder::placeAbove(*this, controls, [this](QWidget* widget) { return isAncestorOf(widget); });
}
