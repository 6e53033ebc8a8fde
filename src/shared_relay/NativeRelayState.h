/*
 * Describes a relay's connection as a small value: a kind and, for a stopped relay, the reason it
 * stopped. The constructor is private, so a state of a chosen kind comes from the named factories,
 * and only stopped() sets a reason.
 */
#pragma once

#include <optional>

// Why a relay stopped for good.
enum class NativeRelayStop {
    signedOut,
    notAMember,
    collaborationOff,
    noAddress
};

// What a relay reports of its connection.
class NativeRelayState {
public:
    enum class Kind {
        stopped,
        connecting,
        live,
        offline,
        revoked
    };

    static NativeRelayState stopped(NativeRelayStop reason) { return NativeRelayState(Kind::stopped, reason); }
    static NativeRelayState connecting() { return NativeRelayState(Kind::connecting); }
    static NativeRelayState live() { return NativeRelayState(Kind::live); }
    static NativeRelayState offline() { return NativeRelayState(Kind::offline); }
    static NativeRelayState revoked() { return NativeRelayState(Kind::revoked); }

    Kind kind() const { return m_kind; }
    // The reason of a stopped state; nothing for the others.
    std::optional<NativeRelayStop> stopReason() const { return m_reason; }
    bool isLive() const { return m_kind == Kind::live; }

    // Compares the reason along with the kind, so stopped(signedOut) and stopped(notAMember)
    // differ and count as a change where a relay skips repeated states.
    friend bool operator==(const NativeRelayState&, const NativeRelayState&) = default;

private:
    explicit NativeRelayState(Kind kind, std::optional<NativeRelayStop> reason = std::nullopt)
        : m_kind(kind)
        , m_reason(reason)
    {}

    Kind m_kind;
    std::optional<NativeRelayStop> m_reason;
};
