#pragma once

// Reads the published known-answer files (NIST .rsp and the RFC transcriptions of the Debian package
// python3-cryptography-vectors): "Name = hex" lines, "[Name = value]" section lines that apply to the records
// after them, a bare "FAIL" line, "#" comments. A record ends where one of its names comes again.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>

#include <vector>

struct VectorRecord {
    QHash<QByteArray, QByteArray> fields; // text as written; "[Name]" for section values
    int line = 0;

    QByteArray text(const QByteArray& name) const { return fields.value(name); }
    QByteArray bytes(const QByteArray& name) const { return QByteArray::fromHex(fields.value(name)); }
    bool has(const QByteArray& name) const { return fields.contains(name); }
};

inline QString vectorPath(const QString& relative)
{
    return QStringLiteral("/usr/lib/python3/dist-packages/cryptography_vectors/") + relative;
}

// Empty when the file cannot be read; callers assert on a count.
inline std::vector<VectorRecord> readVectorFile(const QString& relative)
{
    QFile file(vectorPath(relative));
    std::vector<VectorRecord> records;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return records;
    QHash<QByteArray, QByteArray> section;
    VectorRecord current;
    int lineNumber = 0;
    const auto finish = [&] {
        if (!current.fields.isEmpty()) {
            for (auto it = section.cbegin(); it != section.cend(); ++it)
                current.fields.insert(it.key(), it.value());
            records.push_back(current);
        }
        current = {};
    };
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            finish();
            const QByteArray inner = line.mid(1, line.size() - 2);
            const qsizetype equals = inner.indexOf('=');
            if (equals > 0)
                section.insert('[' + inner.first(equals).trimmed() + ']', inner.sliced(equals + 1).trimmed());
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        const QByteArray name = equals < 0 ? line : line.first(equals).trimmed();
        const QByteArray value = equals < 0 ? QByteArray() : line.sliced(equals + 1).trimmed();
        if (current.fields.contains(name))
            finish();
        if (current.fields.isEmpty())
            current.line = lineNumber;
        current.fields.insert(name, value);
    }
    finish();
    return records;
}
