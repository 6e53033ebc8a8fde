#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The hash that names one change: 32 bytes of SHA-256. The package writes it as 64 lowercase
// hexadecimal digits; this type holds the bytes. A default-made hash is null and names no change.
class AutomergeChangeHash {
public:
    static constexpr qsizetype size = 32;

    AutomergeChangeHash() = default;
    static std::optional<AutomergeChangeHash> fromBytes(QByteArrayView bytes);
    // 64 hexadecimal digits, either case.
    static std::optional<AutomergeChangeHash> fromHex(QStringView text);

    bool isNull() const { return m_bytes.isEmpty(); }
    QByteArray bytes() const { return m_bytes; }
    QString hex() const;

    friend bool operator==(const AutomergeChangeHash& a, const AutomergeChangeHash& b)
    {
        return a.m_bytes == b.m_bytes;
    }
    friend bool operator<(const AutomergeChangeHash& a, const AutomergeChangeHash& b) { return a.m_bytes < b.m_bytes; }

private:
    explicit AutomergeChangeHash(const QByteArray& bytes)
        : m_bytes(bytes)
    {}

    QByteArray m_bytes;
};

size_t qHash(const AutomergeChangeHash& hash, size_t seed = 0);
