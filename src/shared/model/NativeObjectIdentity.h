#pragma once

#include <QByteArray>
#include <QHashFunctions>

// The name of an object of a shared script's document that is the same in every copy: 0x00 for the
// root map, otherwise the serialized object id without its actor-index field (which is a position in
// one copy's actor table). Keys lines, shown lines and collisions.
struct NativeObjectIdentity {
    QByteArray bytes;

    friend bool operator==(const NativeObjectIdentity&, const NativeObjectIdentity&) = default;
};

inline size_t qHash(const NativeObjectIdentity& identity, size_t seed = 0)
{
    return qHash(identity.bytes, seed);
}
