#pragma once

#include "support/TestPaths.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// Small MP3 files made with LAME from sine tones (tests/listen/fixtures).
namespace ListenFixtures {

inline QByteArray file(const QString& name)
{
    QFile file(QwTest::sourceDir() + QStringLiteral("/tests/listen/fixtures/") + name);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// 44,100 frames at 44.1 kHz, mono.
inline QByteArray oneSecond()
{
    return file(QStringLiteral("tone-44100-1s.mp3"));
}
// 18,000 frames at 24 kHz, mono.
inline QByteArray threeQuarters()
{
    return file(QStringLiteral("tone-24000-0.75s.mp3"));
}

} // namespace ListenFixtures
