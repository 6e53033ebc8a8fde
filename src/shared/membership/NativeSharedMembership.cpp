/*
 * Normalises recorded e-mail addresses and answers lookups on a shared script's membership record.
 * An address is trimmed, composed, lower-cased and then checked against a length limit and a
 * pattern; an unusable one comes out empty, which the lookups read as no match. namesMember,
 * inviteRecordedBy and emailRecordedTwice count an entry only when its role is known and its
 * recorder is usable. The queries leave the record unchanged.
 */
#include "shared/membership/NativeSharedMembership.h"

#include "platform/IcuRegex.h"
#include "platform/TextCase.h"
#include "platform/TextNormalization.h"

#include <QSet>

#include <algorithm>

namespace {

using Entry = NativeSharedMembership::Entry;

constexpr qsizetype LongestAddress = 254;

bool inFormC(const QString& text)
{
    return TextNormalization::isNormalized(text, TextNormalization::Form::NFC);
}

bool wellFormedId(const QString& userId)
{
    return !userId.isEmpty() && inFormC(userId);
}

// The address pattern, in ICU syntax: the white-space set and "@" are excluded from each part.
const IcuRegex& emailPattern()
{
    static const QString part =
        QStringLiteral("[^\\t\\n\\x{0B}\\f\\r "
                       "\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}@]+");
    static const IcuRegex pattern = IcuRegex::builtIn(u'^' + part + u'@' + part + QStringLiteral("\\.") + part + u'$');
    return pattern;
}

// Whether a list of addresses holds one address twice once normalised; absent and unusable ones skipped.
bool twice(const QList<std::optional<QString>>& values)
{
    QSet<QString> seen;
    for (const auto& value : values) {
        if (!value)
            continue;
        const QString address = NativeSharedMembership::normalizedEmail(*value);
        // Two unusable addresses would otherwise both be empty and pass for a duplicate.
        if (address.isEmpty())
            continue;
        if (seen.contains(address))
            return true;
        seen.insert(address);
    }
    return false;
}

} // namespace

bool Entry::isWellFormed() const
{
    // The email plays no part, so an entry with an unusable address can still be well-formed.
    return role != Role::Other && wellFormedId(by);
}

// The excluded class in emailPattern spells out the same scalars, so the two have to change
// together.
bool NativeSharedMembership::isWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

QString NativeSharedMembership::trimmed(const QString& text)
{
    // Every scalar of the set is a single UTF-16 unit, and no surrogate is one of them.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isWhiteSpace(text[start].unicode()))
        ++start;
    // For all-white text start has already met end, so this stops at once and the result is empty.
    while (end > start && isWhiteSpace(text[end - 1].unicode()))
        --end;
    return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

bool NativeSharedMembership::lessThan(const QString& a, const QString& b)
{
    // UTF-16 order would put U+1F600, stored as D83D DE00, before U+FF5E; comparing code points
    // puts it after.
    const QList<uint> left = TextNormalization::normalized(a, TextNormalization::Form::NFC).toUcs4();
    const QList<uint> right = TextNormalization::normalized(b, TextNormalization::Form::NFC).toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

void NativeSharedMembership::sort(QStringList& texts)
{
    std::sort(texts.begin(), texts.end(), lessThan);
}

// Composition can create a space: U+00A8 becomes a space and U+0308, and as trimming is over by
// then, the pattern refuses it. It can also create capitals, as ™ becomes TM, which lower-casing
// then folds.
QString NativeSharedMembership::normalizedEmail(const QString& address)
{
    // Trimming comes before compatibility composition, lower-casing after it.
    const QString form =
        TextCase::lower(TextNormalization::normalized(trimmed(address), TextNormalization::Form::NFKC));
    if (form.isEmpty() || form.size() > LongestAddress)
        return {};
    // No answer from the matcher counts as no match.
    const auto match = emailPattern().hasMatch(form);
    if (!match || !*match)
        return {};
    return form;
}

bool NativeSharedMembership::namesMember(const QString& userId) const
{
    if (!wellFormedId(userId))
        return false;
    const auto entry = members.constFind(userId);
    return entry != members.cend() && entry->isWellFormed();
}

std::optional<QString> NativeSharedMembership::inviteRecordedBy(const QString& email) const
{
    const QString address = normalizedEmail(email);
    if (address.isEmpty())
        return std::nullopt;
    const auto entry = invites.constFind(address);
    if (entry == invites.cend() || !entry->isWellFormed())
        return std::nullopt;
    return entry->by;
}

bool NativeSharedMembership::memberHoldsEmail(const QString& email) const
{
    const QString address = normalizedEmail(email);
    if (address.isEmpty())
        return false;
    return std::any_of(members.cbegin(), members.cend(), [&](const Entry& entry) {
        return entry.email && TextNormalization::normalized(*entry.email, TextNormalization::Form::NFC) == address;
    });
}

bool NativeSharedMembership::emailRecordedTwice() const
{
    QList<std::optional<QString>> held;
    for (const Entry& entry : members)
        if (entry.isWellFormed())
            held.append(entry.email);
    if (twice(held))
        return true;
    QList<std::optional<QString>> keys;
    for (auto it = invites.cbegin(); it != invites.cend(); ++it)
        if (it.value().isWellFormed())
            keys.append(it.key());
    return twice(keys);
}
