#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <optional>

// A 256-bit symmetric key with the 16-byte id that every envelope sealed under it carries, so a wrong key
// is told before decrypting. The key bytes are wiped when the value goes away; no equality, no text form.
class E2EEKey {
public:
    static constexpr qsizetype IdLength = 16;
    static constexpr qsizetype KeyLength = 32;
    static constexpr qsizetype RawLength = IdLength + KeyLength;

    // Nothing unless keyBytes holds exactly 32 bytes. The id is taken as given: sealing refuses one that is
    // not 16 bytes long.
    static std::optional<E2EEKey> make(QByteArray id, QByteArrayView keyBytes);
    // The raw form: the id followed by the key, 48 bytes; any other length gives nothing.
    static std::optional<E2EEKey> fromRaw(QByteArrayView raw);

    E2EEKey(const E2EEKey& other) = default;
    E2EEKey& operator=(const E2EEKey& other) = default;
    ~E2EEKey();

    const QByteArray& id() const { return m_id; }
    QByteArrayView key() const { return QByteArrayView(m_key.data(), KeyLength); }
    // A copy of the key material: the caller wipes it (E2EEBytes::wipe) once used.
    QByteArray raw() const;

private:
    E2EEKey() = default;

    QByteArray m_id;
    std::array<char, KeyLength> m_key{};
};
