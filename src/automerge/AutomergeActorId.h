#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Who makes a document's changes: a non-empty byte string, usually 16 random bytes. The package writes
// it as lowercase hexadecimal text. A default-made actor id is null.
class AutomergeActorId {
public:
    AutomergeActorId() = default;
    static std::optional<AutomergeActorId> fromBytes(QByteArrayView bytes);
    // An even number of hexadecimal digits, at least two, either case.
    static std::optional<AutomergeActorId> fromHex(QStringView text);

    bool isNull() const { return m_bytes.isEmpty(); }
    QByteArray bytes() const { return m_bytes; }
    // Lowercase, two digits a byte: the package's form.
    QString hex() const;

    friend bool operator==(const AutomergeActorId& a, const AutomergeActorId& b) { return a.m_bytes == b.m_bytes; }

private:
    explicit AutomergeActorId(const QByteArray& bytes)
        : m_bytes(bytes)
    {}

    QByteArray m_bytes;
};

size_t qHash(const AutomergeActorId& actor, size_t seed = 0);
