/*
 * Translates between flat text locations and points (an element id with an offset), and condenses
 * a roster of connections into one display entry per person. For the roster, connections are first
 * grouped by user and then matched against the member list, which supplies order, name and colour.
 * Nothing is kept between calls.
 */
#include "shared_adapters/presence/NativePresenceEntries.h"

#include "shared_adapters/presence/NativeCollaboratorColors.h"

#include "model/ScreenplayElement.h"
#include "platform/TextBoundaries.h"
#include "service/NativeSharedMember.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace NativePresenceEntries {

namespace {

constexpr qint64 FreshMilliseconds = 30'000;

// Whitespace by the Unicode property, and the separators of names made from e-mail addresses.
bool separatesWords(char32_t c)
{
    return QChar::isSpace(c) || c == U'@' || c == U'.' || c == U'_' || c == U'-';
}

} // namespace

// Walks the elements, counting one separator after each text. With two texts of length 3, location
// 3 is the end of the first and location 4 the start of the second. Locations past the text give
// the last element's end, negative ones the first element's start; an empty list gives no point.
std::optional<NativePresencePoint> point(qint64 location, const ScreenplayElementList& elements)
{
    if (elements.isEmpty())
        return std::nullopt;
    qint64 start = 0;
    for (const auto& element : elements) {
        const qint64 length = element.text().size();
        if (start + length >= location)
            return NativePresencePoint{element.id(), std::max<qint64>(location - start, 0)};
        start += length + 1;
    }
    return NativePresencePoint{elements.last().id(), elements.last().text().size()};
}

NativePresence presence(qsizetype location, qsizetype length, const ScreenplayElementList& elements, bool typing)
{
    return presenceAt(
        location, length, [&elements](qint64 at) { return point(at, elements); }, typing);
}

NativePresence presenceAt(qsizetype location, qsizetype length,
                          const std::function<std::optional<NativePresencePoint>(qint64)>& pointAt, bool typing)
{
    NativePresence own;
    own.view = NativePresence::View::script;
    // A selection at 5 of length 3 puts the caret at 8 and the anchor at 5. With length 0 the
    // anchor stays unset, which tells a bare caret from a selection.
    own.caret = pointAt(location + length);
    if (length >= 1)
        own.anchor = pointAt(location);
    own.typing = typing;
    return own;
}

QList<NativePresenceEntry> entries(const QList<NativeRosterPeer>& peers, const QList<NativeSharedMember>& members,
                                   const QString& selfUserId, bool dark, const std::optional<QDateTime>& now)
{
    struct Gathered {
        QDateTime latest;
        const NativeRosterPeer* presencePeer = nullptr;
    };
    QHash<QString, Gathered> byUser;
    for (const auto& peer : peers) {
        // msecsTo is negative for a time in the past: a peer heard of exactly 30,000 ms ago stays,
        // one at 30,001 ms is dropped. A time ahead of `now` counts as fresh.
        if (now && now->msecsTo(peer.at) < -FreshMilliseconds)
            continue;
        auto& gathered = byUser[peer.userId];
        if (!gathered.latest.isValid() || peer.at > gathered.latest)
            gathered.latest = peer.at;
        // Tracked apart from `latest`, because the newest connection may carry no presence. The
        // entry then shows the newest time together with the caret of an older connection. The
        // pointer refers into `peers`, which outlives this map.
        if (peer.presence && (!gathered.presencePeer || peer.at > gathered.presencePeer->at))
            gathered.presencePeer = &peer;
    }
    if (byUser.isEmpty())
        return {};

    // Built from all members, the writer included, so that leaving people out below does not shift
    // anyone's colour.
    const auto colors = NativeCollaboratorColors::colors(members, dark);
    const QColor fallback = NativeCollaboratorColors::color(
        QString::fromLatin1(dark ? NativeCollaboratorColors::dark[0] : NativeCollaboratorColors::light[0]));
    QList<NativePresenceEntry> result;
    QSet<QString> made;
    for (const auto& member : members) {
        const auto* joined = member.joined();
        // `made` holds the users already given an entry, so a member listed twice appears once.
        if (!joined || joined->userId == selfUserId || made.contains(joined->userId))
            continue;
        const auto gathered = byUser.constFind(joined->userId);
        if (gathered == byUser.cend())
            continue;
        made.insert(joined->userId);

        NativePresenceEntry entry;
        entry.userId = joined->userId;
        entry.name = personName(*joined);
        entry.initials = initials(entry.name);
        entry.color = colors.value(joined->userId, fallback);
        entry.at = gathered->latest;
        if (const auto* peer = gathered->presencePeer) {
            entry.caret = peer->presence->caret;
            entry.anchor = peer->presence->anchor;
            entry.typing = peer->presence->typing;
            entry.board = peer->presence->board;
            entry.view = peer->presence->view;
        }
        result.append(entry);
    }
    return result;
}

QString personName(const NativeJoinedMember& member)
{
    const QString name = member.name.trimmed();
    if (!name.isEmpty())
        return name;
    if (!member.email.contains(u'@'))
        return member.email;
    const QStringList pieces = member.email.split(u'@', Qt::SkipEmptyParts);
    // An e-mail of "@" alone splits into no pieces, and first() must not be called on an empty
    // list.
    return pieces.isEmpty() ? QString() : pieces.first();
}

// Takes the first character of each of the first two words: "anna.smith" gives "AS" and "mary-ann
// lee" gives "MA". It steps by grapheme, so a letter followed by combining marks is kept whole,
// and only the grapheme's first code point decides whether it separates words.
QString initials(const QString& name)
{
    const QString trimmed = name.trimmed();
    QString letters;
    int words = 0;
    bool inWord = false;
    const auto boundaries = TextBoundaries::graphemeBoundaries(trimmed);
    for (qsizetype i = 0; i + 1 < boundaries.size() && words < 2; ++i) {
        const QStringView character = QStringView(trimmed).mid(boundaries[i], boundaries[i + 1] - boundaries[i]);
        const char32_t first = character.toUcs4().value(0);
        if (separatesWords(first)) {
            inWord = false;
            continue;
        }
        if (!inWord) {
            letters += character;
            ++words;
            inWord = true;
        }
    }
    const QString upper = letters.toUpper();
    return upper.isEmpty() ? u"?"_s : upper;
}

} // namespace NativePresenceEntries
