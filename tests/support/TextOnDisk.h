#pragma once

#include "platform/Lzfse.h"

#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

// The files under `folder` (all levels) that hold `text` readably: in their bytes as UTF-8, or in what
// they decompress to when they are LZFSE streams (as versions of plain scripts are).
inline QStringList filesHoldingText(const QString& folder, const QString& text)
{
    const QByteArray needle = text.toUtf8();
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const auto decompressed = Lzfse::decode(bytes);
        if (bytes.contains(needle) || (decompressed && decompressed->contains(needle)))
            holding.append(path);
    }
    return holding;
}
