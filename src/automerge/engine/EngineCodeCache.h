#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// The engine's compiled code kept between runs of the program in one private folder: the engine's own
// self-hosted code and the package's module compiled by the optimizing tier. A file holds one entry
// under a key (what must match for the code to be used: the engine library's build and the source's
// size and hash) and a 128-bit hash of its payload; a file that is not whole or is of another key is never handed
// to the engine, and goes. Without a folder nothing is kept. Safe from any thread.
namespace EngineCodeCache {

// Set once, before the first engine: later calls change nothing.
void setFolder(const QString& folder);
QString folder();

// A kept file, mapped while the entry lives (12 MB are not copied): its payload.
struct Entry {
    std::shared_ptr<QFile> file;
    QByteArrayView payload;
};

// The payload kept as `name` under `key`.
std::optional<Entry> read(const QString& name, QByteArrayView key);
// Keeps `payload` as `name` under `key`, replacing whatever `name` held.
bool write(const QString& name, QByteArrayView key, QByteArrayView payload);
// Forgets `name`, as when the engine refused what it held.
void remove(const QString& name);

// A hash of `data` that is the same in every process (for keys).
quint64 hashOf(QByteArrayView data);

} // namespace EngineCodeCache
