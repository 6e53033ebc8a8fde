/*
 * Turns user ids into display entries and merges, orders and limits them for the authorship views.
 * view() makes one entry per id, and authorList() and shareList() then fold those entries
 * together, treating all former members as one. shareList() borrows the merged label from
 * authorList(), so both word it alike. sceneLines() stands apart and finds the ids of one scene.
 * The functions keep no state.
 */
#include "shared_authorship/NativeAttributionNames.h"

#include "model/ScreenplayElement.h"
#include "service/NativeSharedMember.h"
#include "shared_adapters/presence/NativeCollaboratorColors.h"
#include "shared_adapters/presence/NativePresenceEntries.h"
#include "shared/model/SharedText.h"

#include <QSet>

#include <algorithm>

namespace NativeAttributionNames {

namespace {

QColor grey(bool dark)
{
    return NativeCollaboratorColors::color(QString::fromLatin1(dark ? "#8f8f8a" : "#8a8a85"));
}

} // namespace

QString joinNames(const QStringList& names)
{
    // value(0) gives an empty string for an empty list, where last() would need at least one name.
    if (names.size() < 2)
        return names.value(0);
    return names.first(names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

NativeAuthorView view(const std::optional<QString>& userId, const QList<NativeSharedMember>& members,
                      const std::optional<QString>& selfUserId, bool dark)
{
    // An unknown author is not marked former, so it stays an entry of its own and is not merged
    // with past members.
    if (!userId)
        return {std::nullopt, QString::fromLatin1(unknown), grey(dark), false, false};
    const auto colors = NativeCollaboratorColors::colors(members, dark);
    for (const NativeSharedMember& member : members) {
        const NativeJoinedMember* joined = member.joined();
        if (!joined || !sameUnits(joined->userId, *userId))
            continue;
        // A member without an entry in the colour map is passed over; if no other member matches,
        // the id ends up as the former entry below.
        const auto color = colors.constFind(joined->userId);
        if (color == colors.cend())
            continue;
        const bool you = selfUserId && sameUnits(*selfUserId, *userId);
        return {userId, NativePresenceEntries::personName(*joined), *color, false, you};
    }
    return {userId, QString::fromLatin1(formerOne), grey(dark), true, false};
}

// Works in two passes, because the merged entry's text needs the number of distinct former users
// before it is added. Former ids u1, u1 and u2 count as 2, giving "2 people no longer on this
// script". Pass in unmerged views: a merged entry has no user id and would count as a single
// person.
QList<NativeAuthorView> authorList(const QList<NativeAuthorView>& views)
{
    QSet<QString> formerUsers;
    bool formerUnnamed = false;
    for (const NativeAuthorView& v : views) {
        if (!v.former)
            continue;
        if (v.userId)
            formerUsers.insert(*v.userId);
        else
            formerUnnamed = true;
    }
    const qsizetype formerCount = formerUsers.size() + (formerUnnamed ? 1 : 0);
    QList<NativeAuthorView> listed;
    QList<std::optional<QString>> seen;
    bool formerAdded = false;
    for (const NativeAuthorView& v : views) {
        if (!v.former) {
            // Unknown authors have no id and compare equal, so they also collapse into one entry.
            if (!seen.contains(v.userId)) {
                seen.append(v.userId);
                listed.append(v);
            }
        } else if (!formerAdded) {
            formerAdded = true;
            const QString name = formerCount == 1 ? QString::fromLatin1(formerOne)
                                                  : QString::number(formerCount) + QString::fromLatin1(formerMany);
            listed.append({std::nullopt, name, v.color, true, v.you});
        }
    }
    const auto you = std::find_if(listed.begin(), listed.end(), [](const NativeAuthorView& v) { return v.you; });
    // Moves only the writer and keeps the order of the rest: A, B, writer, C becomes writer, A, B,
    // C.
    if (you != listed.end() && you != listed.begin())
        std::rotate(listed.begin(), you, you + 1);
    return listed;
}

QList<NativeAuthorShareView> shareList(const QList<NativeAuthorShareView>& shares)
{
    QList<NativeAuthorView> authors;
    for (const NativeAuthorShareView& share : shares)
        authors.append(share.author);
    // authorList() is run only for the text and count of its former entry; its order is not used
    // here.
    std::optional<NativeAuthorView> formerView;
    for (const NativeAuthorView& v : authorList(authors)) {
        if (v.former) {
            formerView = v;
            break;
        }
    }
    QStringList keys;
    QList<NativeAuthorShareView> groups;
    for (const NativeAuthorShareView& share : shares) {
        // The prefix keeps a user whose id is "former" apart from the former members' group. keys
        // and groups grow together, so an index in one is valid in the other.
        const QString key = share.author.former ? QStringLiteral("former")
                                                : QStringLiteral("user:") + share.author.userId.value_or(QString());
        const qsizetype at = keys.indexOf(key);
        if (at >= 0) {
            groups[at].units += share.units;
            continue;
        }
        keys.append(key);
        groups.append({share.author.former && formerView ? *formerView : share.author, share.units});
    }
    // Sorting comes after summing: A with 30 and two former users with 20 and 25 give the former
    // entry 45, ahead of A. Equal amounts keep their order of first appearance, and the writer
    // gets no special place.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const NativeAuthorShareView& a, const NativeAuthorShareView& b) { return a.units > b.units; });
    return groups;
}

QList<qint64> sceneLines(const QList<ScreenplayElement>& elements, qint64 elementId)
{
    const auto found = std::find_if(elements.cbegin(), elements.cend(),
                                    [&](const ScreenplayElement& e) { return e.id() == elementId; });
    if (found == elements.cend())
        return {};
    const qsizetype at = found - elements.cbegin();
    qsizetype start = 0;
    // The backward search includes the element itself and the forward one starts after it, so a
    // selected heading opens its own scene instead of ending it. With headings at indexes 0 and 2
    // of four elements, index 1 gives 0 and 1, and index 2 gives 2 and 3.
    for (qsizetype i = at; i >= 0; --i) {
        if (elements[i].type() == ElementType::Scene) {
            start = i;
            break;
        }
    }
    qsizetype end = elements.size();
    for (qsizetype i = at + 1; i < elements.size(); ++i) {
        if (elements[i].type() == ElementType::Scene) {
            end = i;
            break;
        }
    }
    QList<qint64> ids;
    for (qsizetype i = start; i < end; ++i)
        ids.append(elements[i].id());
    return ids;
}

} // namespace NativeAttributionNames
