#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Writes small ZIP archives for tests, with room to lie in the directory.
namespace ZipWriter {

struct Member {
    QString name;
    QByteArray data;
    bool deflate = true;
    std::optional<quint32> claimedSize = std::nullopt; // the uncompressed size the directory states
    quint16 method = 0xFFFF;                           // overrides the method written when set
};

QByteArray archive(const QList<Member>& members, const QByteArray& comment = {});

// A Word document holding these parts ("word/document.xml", "word/styles.xml", ...).
QByteArray docx(const QString& documentXml, const QString& stylesXml = {});

} // namespace ZipWriter
