/*
 * Answers who belongs to a shared script and who was invited, from the member and invite entries.
 * Ids are compared exactly, while an address being asked about is first brought to one normalized
 * form, so stored addresses match only if they are kept in that form.
 */
#include "shared/model/NativeSharedMembership.h"

#include "platform/TextNormalization.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool wellFormedId(const QString& userId)
{
    // An id in another Unicode form is refused, not converted.
    return !userId.isEmpty() && TextNormalization::isNormalized(userId, TextNormalization::Form::NFC);
}

bool wellFormed(const NativeSharedMembership::Entry& entry)
{
    // Roles match by exact case, so "Owner" makes an entry malformed.
    static const QStringList roles{QStringLiteral("owner"), QStringLiteral("editor"), QStringLiteral("reader")};
    return roles.contains(entry.role) && wellFormedId(entry.by);
}

} // namespace

QString NativeSharedMembership::roleText(Role role)
{
    switch (role) {
    case Role::owner: return QStringLiteral("owner");
    case Role::editor: return QStringLiteral("editor");
    case Role::reader: return QStringLiteral("reader");
    }
    return {};
}

QString NativeSharedMembership::normalizedEmail(const QString& address)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QString form = address.trimmed().normalized(QString::NormalizationForm_KC).toLower();
    if (form.size() >= 255 || !pattern.match(form).hasMatch())
        return {};
    return form;
}

bool NativeSharedMembership::namesMember(const QString& userId) const
{
    if (!wellFormedId(userId))
        return false;
    const auto entry = members.constFind(userId);
    return entry != members.cend() && wellFormed(*entry);
}

std::optional<QString> NativeSharedMembership::inviteRecordedBy(const QString& email) const
{
    const auto entry = invites.constFind(normalizedEmail(email));
    if (entry == invites.cend() || !wellFormed(*entry))
        return std::nullopt;
    return entry->by;
}

bool NativeSharedMembership::memberHoldsEmail(const QString& email) const
{
    const QString address = normalizedEmail(email);
    // Without this, a refused address would equal the email of any member stored with none.
    if (address.isEmpty())
        return false;
    // Unlike namesMember, this does not ask whether the entry is well formed.
    return std::any_of(members.cbegin(), members.cend(), [&](const Entry& entry) { return entry.email == address; });
}
