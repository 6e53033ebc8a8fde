/*
 * Turns a command, given as name and argument, into one answer line while driving a
 * shared-document window. Names ending in "?" go to query(), which reads state; of the rest, run()
 * handles those that must await, then the session's commands get their turn, and act() takes what
 * is left. Input commands answer with a stamp taken just before the input. A paint is timed in
 * three steps that share two fields: expect-paint stores what to look for, eventFilter() stamps
 * the first paint that shows it, and "painted" waits for that stamp and uses it up.
 */
#include "SharedHarnessCommands.h"

#include "SharedHarnessMessages.h"
#include "SharedHarnessSession.h"
#include "SharedHarnessSessionCommands.h"
#include "SharedHarnessWordPaints.h"

#include "support/AutomergeFaults.h"
#include "support/ManualClock.h"

#include "document/ScreenplayDocument.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayParagraph.h"
#include "reporting/support/NativeSupportLog.h"
#include "shared_adapters/binding/NativeSharedEditorBinding.h"
#include "shared_adapters/presence/NativePresenceOverlay.h"
#include "shared_adapters/presence/NativeSharedPresenceDriver.h"
#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared_relay/presence/NativePresence.h"
#include "window/ScreenplayDocumentWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// CLOCK_MONOTONIC: one time line for every process of the machine.
qint64 monotonicNow()
{
    // The count is in nanoseconds: a difference of 2'500'000 between two stamps is 2.5 ms.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Empty text gives a bare "ok" without a trailing space; "wait" compares whole answers, so the
// exact form matters.
QString ok(const QString& text = {})
{
    return text.isEmpty() ? u"ok"_s : u"ok "_s + text;
}

QString error(const QString& text)
{
    return u"error "_s + text;
}

QString stamped(qint64 stamp)
{
    return ok(QString::number(stamp));
}

// Compact JSON stays on one line, and a line break inside a text is escaped, so the result fits
// the one-line answer.
QString json(const QStringList& lines)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(lines)).toJson(QJsonDocument::Compact));
}

// "\n" stands for a line break and "\\" for a backslash, so a paste fits on one command line.
QString unescaped(const QString& text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash is consumed together with the character after it, so an escaped backslash
        // followed by "n" stays a backslash and an "n" instead of becoming a line break. Before
        // any other character the backslash is dropped; one at the very end has no partner and is
        // kept.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            ++i;
            result.append(text[i] == u'n' ? QChar(u'\n') : text[i]);
        } else {
            result.append(text[i]);
        }
    }
    return result;
}

// Shared by "painted" and "wait", each of which starts a deadline of its own, 30 seconds long.
constexpr int waitLimitMs = 30'000;

} // namespace

SharedHarnessCommands::SharedHarnessCommands(std::shared_ptr<SharedHarnessSession> session)
    : m_session(std::move(session))
{
    // A scroll area paints its content on the viewport, so the filter has to sit there and not on
    // the view. The presence overlay gets the same filter later, in watchPaints().
    if (ScreenplayTextView* view = m_session->textView())
        view->viewport()->installEventFilter(this);
}

SharedHarnessCommands::~SharedHarnessCommands() = default;

QCoro::Task<QString> SharedHarnessCommands::run(QString name, QString argument)
{
    // The object may be gone when a suspended command resumes. The loops below test this pointer
    // before they touch members again.
    const QPointer<SharedHarnessCommands> self(this);
    if (name.endsWith(u'?'))
        co_return co_await query(name, argument);
    if (name == "flush"_L1) {
        co_await m_session->flush();
        co_return ok();
    }
    if (name == "fault"_L1) {
        // The next call of a method of this writer's documents fails once at the library's seam.
        const QStringList words = argument.split(u' ', Qt::SkipEmptyParts);
        // Exactly two words are taken, the kind and the method; the kind is checked here so that
        // the choice below can treat whatever is not "trap" as a refusal.
        if (words.size() != 2 || (words[0] != "trap"_L1 && words[0] != "refusal"_L1))
            co_return error(u"fault needs trap or refusal and a method"_s);
        const AutomergeFaults::Fault fault{
            words[0] == "trap"_L1 ? AutomergeFaults::Kind::trap : AutomergeFaults::Kind::refusal, words[1]};
        QString failure;
        // The lambda writes into locals of this coroutine, so the task is awaited before they are
        // read. There are two separate ways to fail: the await yields false when the document
        // could not be read, and a non-empty text from arm() tells why the fault was not set.
        auto arming =
            m_session->engine()->reading([&](AutomergeDocument& doc) { failure = AutomergeFaults::arm(doc, {fault}); });
        if (!co_await arming)
            co_return error(u"the engine is not readable"_s);
        if (!failure.isEmpty())
            co_return error(failure);
        co_return ok();
    }
    if (name == "painted"_L1) {
        const QDeadlineTimer deadline(waitLimitMs);
        // Polling does not blur the result: the time was taken in eventFilter(), and this loop
        // only notices it afterwards. A stamp that is already there is answered at once.
        while (self && !m_painted && !deadline.hasExpired())
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (!self || !m_painted)
            co_return error(u"nothing awaited was painted"_s);
        const qint64 stamp = *m_painted;
        // Each stamp is handed out once, so the next "painted" waits for a new one.
        m_painted.reset();
        co_return stamped(stamp);
    }
    if (name == "wait"_L1) {
        // wait <query> [argument] => <answer>: asks again on every turn until the answer reads so.
        const qsizetype arrow = argument.indexOf(" => "_L1);
        if (arrow < 0)
            co_return error(u"wait needs \" => \""_s);
        const QString asked = argument.left(arrow).trimmed();
        const QString expected = argument.mid(arrow + 4);
        const QString askedName = asked.section(u' ', 0, 0);
        const QString askedArgument = asked.section(u' ', 1);
        const QDeadlineTimer deadline(waitLimitMs);
        QString last;
        while (self) {
            last = co_await query(askedName, askedArgument);
            // The comparison is with a full "ok" answer, so an error never satisfies the wait; it
            // is simply asked again until the deadline.
            if (last == ok(expected))
                co_return ok();
            // Checked after asking, so the query runs at least once and the timeout message has a
            // last answer to show, including its own "ok" or "error".
            if (deadline.hasExpired())
                break;
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        co_return error(u"timed out; the answer was: "_s + last);
    }
    auto acting = SharedHarnessSessionCommands::act(m_session, name, argument);
    // An empty optional means the session's commands did not answer this name, and only then does
    // act() see it. A name handled by both would therefore be taken by the session's commands.
    if (const std::optional<QString> answer = co_await acting)
        co_return *answer;
    co_return act(name, argument);
}

QCoro::Task<QString> SharedHarnessCommands::query(QString name, QString argument)
{
    // A copy of the shared pointer in the coroutine's frame keeps the session alive across the
    // awaits below.
    const auto session = m_session;
    ScreenplayTextView* view = session->textView();
    // "view?", "text?" and "engine?" list the same lines from three places: the widget's text
    // blocks, the document model and the engine. Comparing them shows how far an edit has
    // travelled.
    if (name == "view?"_L1)
        co_return ok(viewLines());
    if (name == "text?"_L1) {
        QStringList lines;
        for (const ScreenplayElement& element : session->document()->model().elements)
            lines.append(element.text());
        co_return ok(json(lines));
    }
    if (name == "engine?"_L1) {
        QStringList lines;
        const auto engine = session->engine();
        auto reading = engine->visibleElements();
        for (const NativeVisibleElement& shown : co_await reading)
            lines.append(shown.element.text());
        co_return ok(json(lines));
    }
    if (name == "typed?"_L1) {
        // typed? view|text|engine: the lines with their types, "type: text".
        QStringList lines;
        const QString where = argument.trimmed();
        if (where == "view"_L1) {
            for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
                lines.append(ScreenplayParagraph::elementTypeName(block) + u": "_s + block.text());
        } else if (where == "text"_L1) {
            for (const ScreenplayElement& element : session->document()->model().elements)
                lines.append(element.typeName() + u": "_s + element.text());
        } else if (where == "engine"_L1) {
            auto reading = session->engine()->visibleElements();
            for (const NativeVisibleElement& shown : co_await reading)
                lines.append(shown.element.typeName() + u": "_s + shown.element.text());
        } else {
            co_return error(u"typed? view|text|engine"_s);
        }
        co_return ok(json(lines));
    }
    if (name == "caret?"_L1) {
        const ScreenplayTextRange range = view->selectedRange();
        // Answers a place and a length, "2:5 0" for a bare caret. A length does not tell which end
        // moves; "selection?" does.
        co_return ok(where(range.location) + u' ' + QString::number(range.length));
    }
    if (name == "selection?"_L1) {
        // The selection's anchor, then the caret (the end that moves), each as "line:offset".
        const QTextCursor cursor = view->textCursor();
        co_return ok(where(cursor.anchor()) + u' ' + where(cursor.position()));
    }
    // What the overlay has placed for a user, as against "heard?", which reads the presence
    // received from that user. A typical answer is "2:5 anchor none selection 0 typing 1 dot 0".
    if (name == "peer?"_L1) {
        NativeSharedPresenceDriver* driver = session->presenceDriver();
        if (!driver || !driver->overlay())
            co_return error(u"no presence overlay"_s);
        const auto placements = driver->overlay()->placements();
        const auto found = placements.constFind(argument.trimmed());
        if (found == placements.cend())
            co_return ok(u"none"_s);
        const NativePresenceOverlay::Placement& placed = *found;
        co_return ok(where(placed.location) + u" anchor "_s + (placed.anchor ? where(*placed.anchor) : u"none"_s)
                     + u" selection "_s + QString::number(placed.selection.size()) + u" typing "_s
                     + (placed.typing ? u"1"_s : u"0"_s) + u" dot "_s + (placed.dot ? u"1"_s : u"0"_s));
    }
    if (name == "heard?"_L1) {
        const auto presence = session->heardFrom(argument.trimmed());
        if (!presence)
            co_return ok(u"none"_s);
        // A received point names an element by id, so its line number is looked up in this
        // writer's current document. "none" means that no point was sent, "?" that the element is
        // not in the document now.
        const auto point = [&](const std::optional<NativePresencePoint>& at) -> QString {
            if (!at)
                return u"none"_s;
            const QList<ScreenplayElement>& elements = session->document()->model().elements;
            for (qsizetype i = 0; i < elements.size(); ++i) {
                if (elements[i].id() == at->elementId)
                    return QString::number(i + 1) + u':' + QString::number(at->offset);
            }
            return u"?"_s;
        };
        co_return ok(point(presence->caret) + u" anchor "_s + point(presence->anchor) + u" typing "_s
                     + (presence->typing ? u"1"_s : u"0"_s));
    }
    if (name == "relay?"_L1) {
        // Each listed state answers on its own; a value outside them would fall through to the
        // queries below.
        switch (session->relayState().kind()) {
        case NativeRelayState::Kind::live:
            co_return ok(u"live"_s);
        case NativeRelayState::Kind::connecting:
            co_return ok(u"connecting"_s);
        case NativeRelayState::Kind::offline:
            co_return ok(u"offline"_s);
        case NativeRelayState::Kind::revoked:
            co_return ok(u"revoked"_s);
        case NativeRelayState::Kind::stopped:
            co_return ok(u"stopped"_s);
        }
    }
    if (name == "idle?"_L1) {
        // The binding has nothing unsent and no send under way: the engine holds every keystroke.
        NativeSharedEditorBinding* binding = session->binding();
        if (!binding)
            co_return error(u"the window is not bound"_s);
        co_return ok(binding->hasUnsent() || binding->inFlight() ? u"0"_s : u"1"_s);
    }
    if (name == "logged?"_L1) {
        // How often the support log holds a failure of this name.
        qsizetype count = 0;
        // The whole name has to match, spaces included, since the argument is not trimmed here.
        for (const NativeSupportLog::Entry& entry : session->supportLog().entries())
            count += entry.errorName == argument ? 1 : 0;
        co_return ok(QString::number(count));
    }
    if (name == "pid?"_L1)
        co_return ok(QString::number(QCoreApplication::applicationPid()));
    if (name == "said?"_L1) {
        // said? <text>: how many logged messages contained it.
        co_return ok(QString::number(SharedHarnessMessages::saying(argument.trimmed())));
    }
    if (name == "words-painted?"_L1) {
        if (!m_wordPaints)
            co_return error(u"no words are stamped: stamp-words first"_s);
        co_return ok(m_wordPaints->painted());
    }
    if (name == "notice?"_L1)
        co_return ok(session->notice().value_or(u"none"_s));
    if (name == "busy?"_L1) {
        NativeSharedEditorBinding* binding = session->binding();
        if (!binding)
            co_return error(u"the window is not bound"_s);
        // Three flags in a fixed order: unsent in the binding, a send in flight, unsent in the
        // engine. "0 0 1" means the binding has handed everything over while the engine still
        // holds some of it; "idle?" answers 1 in that case, because it looks at the first two
        // only.
        co_return ok(QString::number(int(binding->hasUnsent())) + u' ' + QString::number(int(binding->inFlight()))
                     + u' ' + QString::number(int(session->engine()->holdsUnsent())));
    }
    auto asking = SharedHarnessSessionCommands::query(session, name, argument);
    if (const std::optional<QString> answer = co_await asking)
        co_return *answer;
    co_return error(u"unknown query: "_s + name);
}

QString SharedHarnessCommands::act(const QString& name, const QString& argument)
{
    ScreenplayTextView* view = m_session->textView();
    if (name == "type"_L1) {
        // Taken before the keys are sent, so a time measured from it includes the editor's own
        // handling of them. The other input commands follow the same order.
        const qint64 stamp = monotonicNow();
        QTest::keyClicks(view, unescaped(argument));
        return stamped(stamp);
    }
    if (name == "key"_L1) {
        const QKeySequence sequence = QKeySequence::fromString(argument.trimmed());
        // The check has to precede the access to the first combination. Only that one is pressed:
        // "Ctrl+K, Ctrl+C" sends just Ctrl+K.
        if (sequence.isEmpty())
            return error(u"no such key: "_s + argument);
        const QKeyCombination combination = sequence[0];
        const qint64 stamp = monotonicNow();
        QTest::keyClick(view, combination.key(), combination.keyboardModifiers());
        return stamped(stamp);
    }
    if (name == "paste"_L1) {
        // The clipboard is filled before the stamp, so the measured time covers the paste alone.
        QApplication::clipboard()->setText(unescaped(argument));
        const qint64 stamp = monotonicNow();
        view->paste();
        return stamped(stamp);
    }
    if (name == "undo"_L1 || name == "redo"_L1) {
        const qint64 stamp = monotonicNow();
        QTest::keyClick(view, Qt::Key_Z,
                        name == "undo"_L1 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        return stamped(stamp);
    }
    if (name == "caret"_L1) {
        // caret <line> <offset> [length]: lines count from 1.
        const QStringList parts = argument.split(u' ', Qt::SkipEmptyParts);
        // A line that is not a number reads as 0, which position() refuses because lines start at
        // 1. With fewer than two words no place is looked up at all.
        const auto location = parts.size() >= 2 ? position(parts[0].toLongLong(), parts[1].toLongLong()) : std::nullopt;
        if (!location)
            return error(u"no such place: "_s + argument);
        const qint64 stamp = monotonicNow();
        // Without a third word the length is 0, which is a plain caret: "caret 2 3" sets one,
        // "caret 2 3 4" selects four positions from there.
        view->setSelectedRange({*location, parts.size() > 2 ? parts[2].toLongLong() : 0});
        return stamped(stamp);
    }
    if (name == "select"_L1) {
        // select <anchor line> <offset> <caret line> <offset>: a selection made from the anchor to the caret.
        const QStringList parts = argument.split(u' ', Qt::SkipEmptyParts);
        const auto anchor = parts.size() == 4 ? position(parts[0].toLongLong(), parts[1].toLongLong()) : std::nullopt;
        const auto caret = parts.size() == 4 ? position(parts[2].toLongLong(), parts[3].toLongLong()) : std::nullopt;
        if (!anchor || !caret)
            return error(u"no such selection: "_s + argument);
        QTextCursor cursor(view->document());
        cursor.setPosition(int(*anchor));
        cursor.setPosition(int(*caret), QTextCursor::KeepAnchor);
        const qint64 stamp = monotonicNow();
        view->setTextCursor(cursor);
        return stamped(stamp);
    }
    if (name == "clock"_L1) {
        ManualClock* clock = m_session->manualClock();
        if (!clock)
            return error(u"the harness runs on the system clock"_s);
        clock->advance(argument.toDouble());
        return ok();
    }
    if (name == "expect-paint"_L1) {
        // expect-paint text <text> | expect-paint peer <userId> <line> <offset>
        const QString kind = argument.section(u' ', 0, 0);
        Awaited awaited;
        if (kind == "text"_L1) {
            // Text that is not empty is also what marks this kind of expectation: shows() and
            // eventFilter() take an empty text to mean a peer.
            awaited.text = unescaped(argument.section(u' ', 1));
        } else if (kind == "peer"_L1) {
            const QStringList parts = argument.split(u' ', Qt::SkipEmptyParts);
            // The word "peer" is itself the first of the four parts, which is why the user id is
            // at index 1.
            if (parts.size() != 4)
                return error(u"expect-paint peer <userId> <line> <offset>"_s);
            awaited.userId = parts[1];
            // Line and offset are kept as given and resolved at each paint, so the place need not
            // exist yet.
            awaited.line = parts[2].toLongLong();
            awaited.offset = parts[3].toLongLong();
        } else {
            return error(u"expect-paint text|peer ..."_s);
        }
        // The overlay may have appeared or been replaced since the last call, so the filter is
        // brought up to date before the expectation is set.
        watchPaints();
        // Drops a stamp left from an earlier expectation, which "painted" would otherwise return
        // at once. Send this command before the input it is meant to time, or the paint may
        // already be over.
        m_painted.reset();
        m_awaited = awaited;
        return ok();
    }
    if (name == "stamp-words"_L1) {
        // stamp-words <pattern>: from now on every paint stamps the words of the pattern it shows first.
        const QRegularExpression pattern(argument.trimmed());
        // An empty pattern is a valid expression that matches everywhere, so it needs a test of
        // its own.
        if (!pattern.isValid() || argument.trimmed().isEmpty())
            return error(u"no such pattern: "_s + argument);
        if (m_wordPaints || !view)
            return error(u"words are stamped already, or there is no text view"_s);
        m_wordPaints = new SharedHarnessWordPaints(view, pattern);
        return ok();
    }
    if (name == "png"_L1) {
        // Lets pending events, such as layout and repaint requests, run first so that the picture
        // reflects them.
        QCoreApplication::processEvents();
        const QPixmap picture = m_session->window()->grab();
        // The format is always PNG, whatever ending the path has.
        return picture.save(argument.trimmed(), "PNG") ? ok() : error(u"could not write "_s + argument);
    }
    return error(u"unknown command: "_s + name);
}

std::optional<qsizetype> SharedHarnessCommands::position(qsizetype line, qsizetype offset) const
{
    const QList<ScreenplayElement>& elements = m_session->document()->model().elements;
    if (line < 1 || line > elements.size())
        return std::nullopt;
    const auto range = m_session->textView()->rangeForElement(elements[line - 1].id());
    // An offset equal to the text's length is valid: it is the place behind the last character.
    if (!range || offset < 0 || offset > elements[line - 1].text().size())
        return std::nullopt;
    return range->location + offset;
}

// A text position as "line:offset", lines counted from 1.
QString SharedHarnessCommands::where(qsizetype location) const
{
    const QList<ScreenplayElement>& elements = m_session->document()->model().elements;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const auto range = m_session->textView()->rangeForElement(elements[i].id());
        if (range && location >= range->location && location <= range->location + elements[i].text().size())
            return QString::number(i + 1) + u':' + QString::number(location - range->location);
    }
    // No element of the model covers the position in the view. It is an ordinary answer, so a
    // "wait" can keep asking past it.
    return u"?"_s;
}

QString SharedHarnessCommands::viewLines() const
{
    QStringList lines;
    for (QTextBlock block = m_session->textView()->document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return json(lines);
}

void SharedHarnessCommands::watchPaints()
{
    NativeSharedPresenceDriver* driver = m_session->presenceDriver();
    QWidget* overlay = driver ? driver->overlay() : nullptr;
    // Installs once per overlay, and the remembered pointer is what eventFilter() compares to
    // recognise its paints. Without a driver or overlay nothing changes.
    if (overlay && overlay != m_watchedOverlay) {
        overlay->installEventFilter(this);
        m_watchedOverlay = overlay;
    }
}

bool SharedHarnessCommands::shows(const Awaited& awaited) const
{
    if (!awaited.text.isEmpty()) {
        for (QTextBlock block = m_session->textView()->document()->begin(); block.isValid(); block = block.next()) {
            // Each block is searched by itself, case-sensitively, so the awaited text has to lie
            // within one line.
            if (block.text().contains(awaited.text))
                return true;
        }
        return false;
    }
    NativeSharedPresenceDriver* driver = m_session->presenceDriver();
    if (!driver || !driver->overlay())
        return false;
    const auto placements = driver->overlay()->placements();
    const auto found = placements.constFind(awaited.userId);
    // Worked out afresh at each call, because edits above the line shift its position. The peer
    // counts as shown only when its placement is exactly there.
    const auto location = position(awaited.line, awaited.offset);
    return found != placements.cend() && location && found->location == *location;
}

bool SharedHarnessCommands::eventFilter(QObject* watched, QEvent* event)
{
    // Stamped as the paint begins: what it draws is settled by then.
    if (event->type() == QEvent::Paint && m_awaited) {
        // An awaited text is stamped only by a paint of the text viewport, an awaited peer only by
        // a paint of the overlay; a paint of the other widget says nothing about it.
        const bool textPaint =
            !m_awaited->text.isEmpty() && m_session->textView() && watched == m_session->textView()->viewport();
        const bool overlayPaint = m_awaited->text.isEmpty() && watched == m_watchedOverlay.data();
        if ((textPaint || overlayPaint) && shows(*m_awaited)) {
            m_painted = monotonicNow();
            // Clearing the expectation keeps later paints from overwriting the first stamp. A
            // paint that does not show it yet leaves it in place for the next one.
            m_awaited.reset();
        }
    }
    // The event is passed on, so watching does not suppress the painting.
    return QObject::eventFilter(watched, event);
}
