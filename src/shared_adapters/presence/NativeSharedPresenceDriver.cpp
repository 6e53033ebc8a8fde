/*
 * Carries presence both ways between one text view and the session. Inward, a session signal, a
 * repeating timer, an appearance change or the editor leads to show(), which hands the overlay the
 * lines first and the collaborators' entries after them. Outward, send() turns the selection into
 * a presence, and typed() notes the keystroke's time and sets a second timer that sends again when
 * typing ends. Both ways take their lines from the same helper, so positions sent and positions
 * drawn refer to the same text. After stop() neither way does anything.
 */
#include "shared_adapters/presence/NativeSharedPresenceDriver.h"

#include "shared_adapters/presence/NativeCollaboratorColors.h"
#include "shared_adapters/presence/NativePresenceEntries.h"
#include "shared_adapters/presence/NativePresenceOverlay.h"
#include "shared_adapters/presence/NativePresenceSession.h"

#include "document/ScreenplayDocument.h"
#include "editor/ScreenplayTextView.h"
#include "platform/MainThread.h"
#include "platform/NativeScheduled.h"
#include "platform/NativeSharedClock.h"

namespace {

// Clock actions may fire on any thread; the driver lives on the main one.
std::function<void()> onMain(QPointer<NativeSharedPresenceDriver> driver,
                             std::function<void(NativeSharedPresenceDriver&)> action)
{
    // The pointer is tested inside the inner function, on the main thread, so a driver destroyed
    // between the timer firing and this running is simply skipped.
    return [driver, action = std::move(action)]() {
        auto run = [driver, action] {
            if (driver)
                action(*driver);
        };
        MainThread::run(std::move(run));
    };
}

// The lines as the text view shows them. Carets are view positions, and a remote change reaches the view
// before the document: the document's lines would place them against the text before it.
ScreenplayElementList shownElements(const ScreenplayTextView* view, const ScreenplayDocument* document)
{
    if (!document)
        return {};
    // An empty list from the view counts as no list, and the document's own lines are used
    // instead.
    if (view && !view->documentElements().isEmpty())
        return view->documentElements();
    return document->model().elements;
}

void cancel(std::shared_ptr<NativeScheduled>& timer)
{
    if (timer)
        timer->cancel();
    timer.reset();
}

} // namespace

NativeSharedPresenceDriver::NativeSharedPresenceDriver(ScreenplayTextView* textView, ScreenplayDocument* document,
                                                       std::shared_ptr<NativePresenceSession> session,
                                                       std::shared_ptr<NativeSharedClock> clock, QObject* parent)
    : QObject(parent)
    , m_textView(textView)
    , m_document(document)
    , m_session(std::move(session))
    , m_clock(std::move(clock))
{
    // Without a text view there is no overlay, and show() and send() return at once. The viewport
    // is the overlay's Qt parent and may delete it first, which is why only a QPointer is kept.
    if (textView) {
        auto* overlay = new NativePresenceOverlay(textView->viewport());
        overlay->setTextView(textView);
        overlay->setGeometry(textView->viewport()->rect());
        QPointer<NativeSharedPresenceDriver> self(this);
        overlay->setAppearanceChanged([self] {
            if (self)
                self->show();
        });
        overlay->show();
        overlay->raise();
        m_overlay = overlay;
    }
    // The refresh reads the session's state when it runs, not what the notice carried.
    m_watch = connect(m_session.get(), &NativePresenceSession::stateChanged, this, &NativeSharedPresenceDriver::show,
                      Qt::QueuedConnection);
    scheduleRefresh();
    show();
}

NativeSharedPresenceDriver::~NativeSharedPresenceDriver()
{
    stop();
}

void NativeSharedPresenceDriver::scheduleRefresh()
{
    // Each timer fires once, so the action sets the next one before it refreshes; once stopped it
    // returns early and the chain ends.
    m_refresh = m_clock->after(RefreshInterval, onMain(this, [](NativeSharedPresenceDriver& driver) {
                                   if (driver.m_stopped)
                                       return;
                                   driver.scheduleRefresh();
                                   driver.show();
                               }));
}

void NativeSharedPresenceDriver::show()
{
    if (!m_textView || !m_document || !m_overlay)
        return;
    m_overlay->setElements(shownElements(m_textView, m_document));
    const bool dark = NativeCollaboratorColors::isDark(m_textView->palette());
    m_overlay->setEntries(NativePresenceEntries::entries(m_session->peers(), m_session->members(), m_session->userId(),
                                                         dark, m_clock->now()));
}

void NativeSharedPresenceDriver::send()
{
    if (!m_textView || !m_document || m_stopped)
        return;
    // With a window of 1.5 s, a keystroke 1499 ms old still counts as typing and one 1500 ms old
    // does not, so the send at the window's end reports that typing is over.
    const bool typing = m_lastKeystroke && m_lastKeystroke->msecsTo(m_clock->now()) < qint64(TypingWindow * 1000);
    const auto range = m_textView->selectedRange();
    const ScreenplayElementList shown = shownElements(m_textView, m_document);
    // The overlay keeps where each of these lines starts: a caret far down a long script is then found at
    // once, at every send.
    if (m_overlay && m_overlay->elements().sharesStorageWith(shown)) {
        // Shared storage means the overlay's line starts belong to this very list; for any other
        // list they could point to the wrong line, so the path below works from the list itself.
        const NativePresenceOverlay* overlay = m_overlay;
        m_session->updatePresence(NativePresenceEntries::presenceAt(
            range.location, range.length, [overlay](qint64 at) { return overlay->point(at); }, typing));
        return;
    }
    m_session->updatePresence(NativePresenceEntries::presence(range.location, range.length, shown, typing));
}

void NativeSharedPresenceDriver::typed()
{
    if (m_stopped)
        return;
    // The time is set and the overlay given the new lines before send(), which reads both: the
    // first to report typing, the second to take the quick lookup.
    m_lastKeystroke = m_clock->now();
    if (m_overlay)
        m_overlay->setElements(shownElements(m_textView, m_document));
    send();
    // Each keystroke replaces the pending timer, so during steady typing the closing send comes
    // only after the last one.
    cancel(m_typingEnds);
    m_typingEnds = m_clock->after(TypingWindow, onMain(this, [](NativeSharedPresenceDriver& driver) {
                                      driver.m_typingEnds.reset();
                                      driver.send();
                                  }));
}

void NativeSharedPresenceDriver::stop()
{
    // May run twice, as the destructor calls it too: empty timers and a cleared overlay are passed
    // over. A state notice already queued may still arrive after the disconnect, and show() then
    // finds no overlay.
    m_stopped = true;
    cancel(m_refresh);
    cancel(m_typingEnds);
    disconnect(m_watch);
    if (m_overlay) {
        delete m_overlay.data();
        m_overlay.clear();
    }
}
