/*
 * Answers questions about an envelope kind from one constexpr table indexed by its wire byte.
 * Position is the only link between the enum, the list of all kinds and this table, so a new kind
 * must be appended to all three in the same order.
 */
#include "crypto/E2EEEnvelopeKind.h"

namespace E2EEEnvelopeKinds {

namespace {

struct Traits {
    const char16_t* label;
    bool padded;
    qsizetype floor;
};

// In wire order, from byte 1.
constexpr std::array<Traits, 17> traits{{
    {u"content", true, 4096},
    {u"meta", true, 256},
    {u"dek", false, 0},
    {u"folder-name", true, 256},
    {u"account-key", false, 0},
    {u"pairing", false, 0},
    {u"analysis-run-key", false, 0},
    {u"analysis-script", false, 0},
    {u"analysis-findings", false, 0},
    {u"listen-audio", false, 0},
    {u"member-key", false, 0},
    {u"identity-key", false, 0},
    {u"shared-change", true, 256},
    {u"shared-snapshot", true, 4096},
    {u"shared-meta", true, 256},
    {u"presence", true, 256},
    {u"shared-rotation", true, 256},
}};

const Traits& traitsOf(E2EEEnvelopeKind kind)
{
    // Wire bytes start at 1 and the table at 0: folderName is 4 and finds entry 3, "folder-name".
    // Bytes from outside must pass fromWireByte first, as 0 or 18 has no entry.
    return traits[wireByte(kind) - 1];
}

} // namespace

std::optional<E2EEEnvelopeKind> fromWireByte(quint8 byte)
{
    if (byte < 1 || byte > all.size())
        return std::nullopt;
    return static_cast<E2EEEnvelopeKind>(byte);
}

QString label(E2EEEnvelopeKind kind)
{
    return QString::fromUtf16(traitsOf(kind).label);
}

bool paddedByDefault(E2EEEnvelopeKind kind)
{
    return traitsOf(kind).padded;
}

qsizetype paddingFloor(E2EEEnvelopeKind kind)
{
    return traitsOf(kind).floor;
}

} // namespace E2EEEnvelopeKinds
