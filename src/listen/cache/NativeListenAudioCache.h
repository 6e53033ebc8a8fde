#pragma once

#include "listen/NativeListenAPI.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class SerialExecutor;

// The studio audio heard on this computer, so that a scene heard once plays again without a request.
// Each entry is two files named by a content key derived from what is spoken (voices, texts, the text
// around the chunk and the performance tag): KEY.mp3 holds the audio as the service sent it, KEY.json
// its timing. The folder is the whole state; the timing file's modification date is the entry's last use.
// The cache keeps at most 512 MiB of audio and 5,000 entries, dropping the least recently used after
// every store.
//
// An actor: every operation runs on the cache's own worker, one at a time, and answers on the caller's
// thread. A caller reads the epoch and looks up in one visit (lookup()), then stores with the epoch it
// read, so a clearing in between always wins. Nothing is reported: a failed lookup is a miss, a failed
// store answers false.
class NativeListenAudioCache {
public:
    static constexpr qint64 byteLimit = 536'870'912;
    static constexpr int entryLimit = 5'000;
    static constexpr auto folderName = "Listen Audio";

    struct Timing {
        double duration = 0;
        QList<NativeListenAPI::Segment> segments;

        static std::optional<Timing> decoded(QByteArrayView bytes);
        QByteArray encoded() const;
        friend bool operator==(const Timing&, const Timing&) = default;
    };

    struct Cached {
        QByteArray audio;
        Timing timing;
    };

    struct Lookup {
        qint64 epoch = 0;
        std::optional<Cached> cached;
    };

    // Where the application's cache is kept: a folder in the data folder.
    static QString applicationDirectory();

    // The limits are the cache's own; tests pass small ones so that crossing them costs no disk.
    explicit NativeListenAudioCache(QString directory, qint64 bytesKept = byteLimit, int entriesKept = entryLimit);
    ~NativeListenAudioCache();
    NativeListenAudioCache(const NativeListenAudioCache&) = delete;
    NativeListenAudioCache& operator=(const NativeListenAudioCache&) = delete;

    QString directory() const { return m_directory; }
    qint64 bytesKept() const { return m_bytesKept; }

    // 64 lower-case hexadecimal digits of SHA-256 over the sorted, compact JSON of {future, inputs as
    // [[voiceId, text], …], performance, previous}; an absent text is left out, so absent and empty differ.
    static QString key(const NativeListenAPI::Chunk& chunk, const QString& performance);
    // Exactly 64 characters of 0-9 and a-f: only such keys become file names.
    static bool isValidKey(const QString& key);

    // The epoch and the entry under `key`, read in one visit.
    QCoro::Task<Lookup> lookup(QString key);
    QCoro::Task<bool> store(Cached cached, QString key, qint64 askedIn);
    // Raises the epoch and deletes the folder.
    QCoro::Task<> removeAll();
    QCoro::Task<qint64> epoch();

    // The operations themselves, for the worker (public for tests that drive them in order).
    std::optional<Cached> audioNow(const QString& key);
    bool storeNow(const Cached& cached, const QString& key, qint64 askedIn);
    void removeAllNow();
    qint64 epochNow() const { return m_epoch; }

private:
    struct Entry {
        QString key;
        qint64 bytes = 0;
        qint64 usedAt = 0; // the timing file's modification time in nanoseconds; the lowest value without one
    };

    // The folder's entries; from the kept index while the folder is unchanged since our last look.
    QList<Entry> entries();
    QList<Entry> listFolder() const;
    // The folder's own modification time (nanoseconds); 0 when it can't be read.
    qint64 folderStamp() const;
    // Runs a change of ours to the folder, keeping the index current only when it was before.
    template<typename Change> void changingFolder(Change change);
    void evict();
    bool prepareDirectory();
    void removeEntry(const QString& key);
    QString path(const QString& key, const char* extension) const;

    QString m_directory;
    qint64 m_bytesKept;
    int m_entriesKept;
    qint64 m_epoch = 0;
    // What the folder held at our last look, and its modification time then: a store then does not list
    // 5,000 entries again. Any change not made here moves the folder's time and drops the index.
    std::optional<QHash<QString, Entry>> m_index;
    qint64 m_indexStamp = 0;
    std::unique_ptr<SerialExecutor> m_worker;
};
