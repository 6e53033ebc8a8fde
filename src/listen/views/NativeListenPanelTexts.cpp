/*
 * Works out the words and figures that the Listen views show. The functions keep no state and take
 * the current time as an argument, so the same input gives the same result and a caller can redraw
 * as often as it likes. Phase, status, script elements and voices come in as plain values, and an
 * empty optional means there is no line to show.
 */
#include "listen/views/NativeListenPanelTexts.h"

#include <cmath>

#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace NativeListenPanelTexts {

// Reckons with 15 characters read per second: 27000 characters make 1800 seconds, so 30 minutes.
// The floor of 1 keeps a short or empty script from showing 0 minutes.
qint64 minutes(qint64 characters)
{
    return std::max<qint64>(1, qint64(std::round(double(characters) / 15.0 / 60.0)));
}

std::optional<QString> subtitle(const NativeListenModel::Phase& phase, qint64 characters, qsizetype speakers)
{
    using Kind = NativeListenModel::Phase::Kind;
    if (phase.kind == Kind::loading)
        return u"Finding voices…"_s;
    // Idle, signed out and unavailable have no summary line.
    if (phase.kind != Kind::ready)
        return std::nullopt;
    const qint64 m = minutes(characters);
    // The narrator is not among the speakers counted: 900 characters and one speaker give "About 1
    // minute, with 1 voice and a narrator."
    return u"About %1 %2, with %3 %4 and a narrator."_s.arg(m)
        .arg(m == 1 ? u"minute"_s : u"minutes"_s)
        .arg(speakers)
        .arg(speakers == 1 ? u"voice"_s : u"voices"_s);
}

std::optional<QString> allowanceFooter(NativeListenModel::Engine engine,
                                       const std::optional<NativeListenAPI::Allowance>& allowance, qint64 characters)
{
    if (engine != NativeListenModel::Engine::studio || !allowance)
        return std::nullopt;
    // Handled before the division, as a share of nothing left has no meaning.
    if (allowance->remaining == 0)
        return u"You've used this month's listening; it resets on the first. Anything you've heard on this computer replays free."_s;
    // The divisor is at least 1, which also covers a negative remainder. 30000 characters with
    // 120000 left give 25%. The limits are tested before rounding, so 0.6 reads "under 1%" and not
    // "1%".
    const double share = double(characters) / double(std::max<qint64>(allowance->remaining, 1)) * 100;
    QString x;
    if (share >= 100)
        x = u"more than the rest"_s;
    else if (share < 1)
        x = u"under 1%"_s;
    else
        x = QString::number(qint64(std::round(share))) + u"%"_s;
    return u"The whole script is "_s + x
        + u" of this month's listening. Anything you've heard on this computer replays free."_s;
}

QString eyebrow(Status status, bool preparing)
{
    switch (status) {
    case Status::Idle:
        // Preparing matters just while idle; in the other states the player's own status decides
        // the word.
        return preparing ? u"CASTING"_s : u"READY TO PLAY"_s;
    case Status::Loading:
    case Status::Buffering:
        return u"GETTING READY"_s;
    case Status::Playing:
        return u"NOW PLAYING"_s;
    case Status::Paused:
        return u"PAUSED"_s;
    case Status::Ended:
        return u"FINISHED"_s;
    }
    return {};
}

std::optional<QString> cursorSceneHeading(const QList<ScreenplayElement>& elements, std::optional<qint64> selected)
{
    if (!selected)
        return std::nullopt;
    qsizetype at = -1;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (elements[i].id() == *selected) {
            at = i;
            break;
        }
    }
    // Walks back from the selected element, itself included, to the nearest scene heading. With
    // headings at 0 and 2 and the selection at 3, it returns the one at 2. An unknown id leaves
    // the index at -1 and the loop does not run; a selection above the first heading also ends
    // with no result.
    for (qsizetype i = at; i >= 0; --i) {
        if (elements[i].type() == ElementType::Scene)
            return elements[i].text();
    }
    return std::nullopt;
}

QString sceneLine(const QList<ScreenplayElement>& elements, const QString& title, Status status,
                  std::optional<qint64> currentScene, bool startsFromCursor, std::optional<qint64> selected)
{
    // The fallback is the first scene heading, or the title when the script has no scene.
    QString fallback = title;
    for (const ScreenplayElement& element : elements) {
        if (element.type() == ElementType::Scene) {
            fallback = element.text();
            break;
        }
    }
    // The scene being read comes first, also after the reading has ended. If its element has been
    // deleted, the search finds nothing and the choice goes on to the cursor and then the
    // fallback.
    if (status != Status::Idle && currentScene) {
        for (const ScreenplayElement& element : elements) {
            if (element.id() == *currentScene)
                return element.text();
        }
    }
    if (startsFromCursor) {
        if (const std::optional<QString> heading = cursorSceneHeading(elements, selected))
            return *heading;
    }
    return fallback;
}

QString remaining(const NativeListenPlayer::PendingLoad& pending, const QDateTime& now)
{
    // With 8 seconds expected and 3 gone, this gives "about 5 s". An overdue load makes it
    // negative, which also reads "almost there".
    const double left = pending.expected - double(pending.startedAt.msecsTo(now)) / 1000.0;
    if (left <= 1.0)
        return u"almost there"_s;
    return u"about "_s + QString::number(qint64(std::round(left))) + u" s"_s;
}

double estimate(const NativeListenPlayer::PendingLoad& pending, const QDateTime& now)
{
    // The floor of half a second keeps the division below from meeting zero.
    const double tau = pending.expected <= 0.5 ? 0.5 : pending.expected;
    // A start later than now, as after a change of the clock, counts as no time elapsed.
    const double elapsed = std::max(0.0, double(pending.startedAt.msecsTo(now)) / 1000.0);
    // The curve rises quickly and then flattens: at the expected time it stands near 0.89, and at
    // about 1.36 times that it reaches the cap of 0.95. The bar so doesn't look full while the
    // load is still pending.
    return std::min(1.0 - std::exp(-2.2 * elapsed / tau), 0.95);
}

// Paused counts as underway, since the reading can still go on.
bool underway(Status status)
{
    return status != Status::Idle && status != Status::Ended;
}

bool waiting(Status status, bool preparing)
{
    return preparing || status == Status::Loading || status == Status::Buffering;
}

Progress progress(Status status, bool preparing, const std::optional<NativeListenPlayer::PendingLoad>& pending,
                  qint64 chunkIndex, qint64 chunkCount, bool startsFromCursor, const QDateTime& now)
{
    // A pending load takes precedence over preparing. Loading or buffering without one falls
    // through to the cases below.
    if (pending && (status == Status::Loading || status == Status::Buffering)) {
        return {Progress::Mode::estimate, estimate(*pending, now),
                status == Status::Buffering ? u"Catching up with the next part…"_s
                                            : u"Getting the first lines ready…"_s,
                remaining(*pending, now)};
    }
    if (preparing)
        return {Progress::Mode::casting, std::nullopt, u"Casting the scene…"_s, {}};
    // At least one part, so the division holds before the count is known.
    const qint64 total = chunkCount >= 2 ? chunkCount : 1;
    // The index starts at 0 and the bar counts the parts before the current one: index 3 of 8
    // fills 0.375 and reads "Part 4 of 8". An end fills the bar whatever the index.
    const double fraction = status == Status::Ended ? 1.0 : double(chunkIndex) / double(total);
    if (status == Status::Idle)
        return {
            Progress::Mode::parts, 0.0, u"Starts "_s + (startsFromCursor ? u"at your cursor"_s : u"at the top"_s), {}};
    // The cap keeps an index that has run past the last part at "Part 8 of 8".
    return {Progress::Mode::parts, fraction, u"Part %1 of %2"_s.arg(std::min(chunkIndex + 1, total)).arg(total), {}};
}

QString capitalised(const QString& name)
{
    // Splits at spaces alone, so "MARY-ANN" becomes "Mary-ann". Empty pieces are kept, which
    // preserves double spaces.
    QStringList words = name.split(u' ');
    for (QString& word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(u' ');
}

// Drops the leading words that the name shares with all the other offered names: "Studio Anna"
// beside "Studio Ben" becomes "Anna". Entries with the very same name are not counted as others.
QString distinguishingName(const QString& name, const QList<NativeListenAPI::Voice>& offered)
{
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    qsizetype shared = words.size();
    qsizetype others = 0;
    for (const NativeListenAPI::Voice& voice : offered) {
        if (voice.name == name)
            continue;
        ++others;
        const QStringList theirs = voice.name.split(u' ', Qt::SkipEmptyParts);
        qsizetype same = 0;
        // The shared length can only shrink from voice to voice, so one name with a different
        // first word brings it to 0 and the full name is kept.
        while (same < shared && same < theirs.size() && theirs[same] == words[same])
            ++same;
        shared = same;
    }
    // Also keeps the full name when all its words are shared, as nothing would be left to show.
    if (others == 0 || shared == 0 || shared >= words.size())
        return name;
    QString rest = words.mid(shared).join(u' ');
    // "English (Anna)" beside "English (Ben)" leaves "(Anna)", shown as "Anna". If nothing but
    // spaces stood inside, the full name is returned below.
    if (rest.size() > 2 && rest.startsWith(u'(') && rest.endsWith(u')'))
        rest = rest.mid(1, rest.size() - 2).trimmed();
    return rest.isEmpty() ? name : rest;
}

QString avatarLetter(const std::optional<NativeListenAPI::Voice>& voice, const QList<NativeListenAPI::Voice>& offered)
{
    if (!voice)
        return u"?"_s;
    const QString name = distinguishingName(voice->name, offered);
    // Cuts at a grapheme boundary, so a letter with a combining accent or a character of two code
    // units stays whole. An empty name gives an empty string.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype next = finder.toNextBoundary();
    return next > 0 ? name.left(next) : QString();
}

QString lineCount(qint64 lines)
{
    return QString::number(lines) + (lines == 1 ? u" line"_s : u" lines"_s);
}

QString previewHelp(const std::optional<NativeListenAPI::Voice>& voice, const QString& part,
                    NativeListenModel::Engine engine)
{
    if (!voice)
        return u"Hear this voice"_s;
    if (engine == NativeListenModel::Engine::studio)
        return u"Hear "_s + voice->name;
    // The narrator has no character's line to read, so the wording differs from that for a named
    // part.
    if (part == u"Narrator"_s)
        return u"Hear "_s + voice->name + u" read the first action line"_s;
    return u"Hear "_s + voice->name + u" read "_s + part + u"'s first line"_s;
}

QString playHelp(Status status, bool active)
{
    // Loading is tested first, so the button offers to cancel even when the reading counts as
    // active.
    if (status == Status::Loading)
        return u"Cancel"_s;
    return active ? u"Pause (Ctrl+Alt+Space)"_s : u"Play (Ctrl+Alt+Space)"_s;
}

bool playEnabled(Status status, bool active, bool canStart)
{
    return active || status == Status::Paused || canStart;
}

} // namespace NativeListenPanelTexts
