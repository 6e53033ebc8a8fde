#pragma once

#include "service/NativeSharedAccess.h"

#include <QHashFunctions>
#include <QLatin1StringView>
#include <QString>

#include <array>
#include <optional>
#include <utility>

// The string enumerations of the collaboration API. Each converts from its raw string by exact,
// case-sensitive match and back, and hashes by its raw string.

enum class NativeSharedRole {
    root,
    owner,
    editor
};
enum class NativeInviteRole {
    owner,
    editor
};
enum class NativeMemberKeyState {
    ready,
    waiting
};
enum class NativePendingWrapReason {
    invite,
    reset,
    reseal
};
enum class NativeSharedNoticeKind {
    shared,
    accessRequested
};

namespace NativeCollaborationEnums {

template<typename E> struct Raw;

template<> struct Raw<NativeSharedRole> {
    static constexpr std::array names{"root", "owner", "editor"};
};
template<> struct Raw<NativeInviteRole> {
    static constexpr std::array names{"owner", "editor"};
};
template<> struct Raw<NativeSharedAccess> {
    static constexpr std::array names{"edit", "read"};
};
template<> struct Raw<NativeMemberKeyState> {
    static constexpr std::array names{"ready", "waiting"};
};
template<> struct Raw<NativePendingWrapReason> {
    static constexpr std::array names{"invite", "reset", "reseal"};
};
template<> struct Raw<NativeSharedNoticeKind> {
    static constexpr std::array names{"shared", "access_requested"};
};

} // namespace NativeCollaborationEnums

// The raw string of a case.
template<typename E>
    requires requires { NativeCollaborationEnums::Raw<E>::names; }
QString rawValue(E value)
{
    return QString::fromLatin1(NativeCollaborationEnums::Raw<E>::names[std::size_t(std::to_underlying(value))]);
}

// The case whose raw string is exactly `raw`.
template<typename E>
    requires requires { NativeCollaborationEnums::Raw<E>::names; }
std::optional<E> enumFromRaw(const QString& raw)
{
    const auto& names = NativeCollaborationEnums::Raw<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (raw == QLatin1StringView(names[i]))
            return E(int(i));
    }
    return std::nullopt;
}

template<typename E>
    requires requires { NativeCollaborationEnums::Raw<E>::names; }
size_t qHash(E value, size_t seed = 0)
{
    return qHash(rawValue(value), seed);
}
