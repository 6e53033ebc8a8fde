#include "EngineCodeCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

constexpr char Magic[] = "QWENGINECODE3\n";
constexpr qsizetype MagicSize = sizeof Magic - 1;
constexpr qsizetype DigestSize = 16;
// Far above what the package compiles to (about 12 MB), far below what would hurt to read.
constexpr qint64 LargestFile = qint64(256) << 20;

struct Folder {
    std::mutex mutex;
    QString path;
    bool set = false;
};

Folder& kept()
{
    static Folder* folder = new Folder; // never destroyed: compiler threads may write after main returns
    return *folder;
}

QString filePath(const QString& name)
{
    const QString folder = EngineCodeCache::folder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name + QStringLiteral(".bin"));
}

// The same in every process (Qt's own hashes are seeded per process): four lanes of eight bytes a step,
// so that 12 MB take a few milliseconds.
quint64 stableHash(QByteArrayView data, quint64 seed)
{
    constexpr quint64 multiplier = 0x9e3779b97f4a7c15ULL;
    const auto mix = [](quint64 lane, quint64 word) {
        lane = (lane ^ (word * 0xff51afd7ed558ccdULL)) * multiplier;
        return lane ^ (lane >> 29);
    };
    quint64 lanes[4] = {seed, seed ^ 0xc4ceb9fe1a85ec53ULL, seed + multiplier, ~seed};
    const char* at = data.data();
    qsizetype left = data.size();
    for (; left >= 32; left -= 32, at += 32) {
        quint64 words[4];
        std::memcpy(words, at, 32);
        for (int k = 0; k < 4; ++k)
            lanes[k] = mix(lanes[k], words[k]);
    }
    quint64 hash = mix(quint64(data.size()), lanes[0]);
    for (int k = 1; k < 4; ++k)
        hash = mix(hash, lanes[k]);
    for (; left > 0; left -= 8, at += 8) {
        quint64 word = 0;
        std::memcpy(&word, at, size_t(std::min<qsizetype>(left, 8)));
        hash = mix(hash, word);
    }
    return hash ^ (hash >> 32);
}

// Tells a whole file from one cut or damaged (a write the system did not finish, a disk's fault); the
// folder is the user's own, so no one else's bytes are guarded against.
QByteArray digest(QByteArrayView payload)
{
    QByteArray bytes(DigestSize, Qt::Uninitialized);
    qToLittleEndian(stableHash(payload, 0x51a7e11c0de5eedULL), bytes.data());
    qToLittleEndian(quint64(payload.size()), bytes.data() + 8);
    return bytes;
}

} // namespace

namespace EngineCodeCache {

quint64 hashOf(QByteArrayView data)
{
    return stableHash(data, 0);
}

void setFolder(const QString& folder)
{
    Folder& state = kept();
    const std::lock_guard lock(state.mutex);
    if (state.set)
        return;
    state.set = true;
    state.path = folder;
}

QString folder()
{
    Folder& state = kept();
    const std::lock_guard lock(state.mutex);
    return state.path;
}

std::optional<Entry> read(const QString& name, QByteArrayView key)
{
    const QString path = filePath(name);
    if (path.isEmpty())
        return std::nullopt;
    auto file = std::make_shared<QFile>(path);
    if (!file->exists())
        return std::nullopt;
    const qint64 size = file->size();
    const uchar* mapped = size > 0 && size <= LargestFile && file->open(QIODevice::ReadOnly) ? file->map(0, size) : nullptr;
    if (!mapped) {
        file.reset();
        remove(name);
        return std::nullopt;
    }
    // The magic, the key's length and the key, the digest, then the payload to the end.
    const QByteArrayView bytes(mapped, qsizetype(size));
    const qsizetype headed = MagicSize + 4;
    const qsizetype keySize = bytes.size() >= headed ? qFromLittleEndian<quint32>(bytes.data() + MagicSize) : -1;
    const qsizetype offset = headed + keySize + DigestSize;
    const bool whole = keySize >= 0 && bytes.size() >= offset && bytes.first(MagicSize) == QByteArrayView(Magic, MagicSize)
                       && bytes.sliced(headed + keySize, DigestSize) == QByteArrayView(digest(bytes.sliced(offset)));
    if (!whole || bytes.sliced(headed, keySize) != key) {
        file.reset();
        remove(name);
        return std::nullopt;
    }
    return Entry{std::move(file), bytes.sliced(offset)};
}

bool write(const QString& name, QByteArrayView key, QByteArrayView payload)
{
    const QString path = filePath(name);
    const QString folder = QFileInfo(path).absolutePath();
    if (path.isEmpty() || !QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    char keySize[4];
    qToLittleEndian(quint32(key.size()), keySize);
    const QByteArray sum = digest(payload);
    const bool written = file.write(Magic, MagicSize) == MagicSize && file.write(keySize, 4) == 4
                         && file.write(key.data(), key.size()) == key.size() && file.write(sum) == sum.size()
                         && file.write(payload.data(), payload.size()) == payload.size();
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void remove(const QString& name)
{
    if (const QString path = filePath(name); !path.isEmpty())
        QFile::remove(path);
}

} // namespace EngineCodeCache
