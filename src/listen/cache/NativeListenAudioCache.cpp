/*
 * Keeps performed audio on disk as pairs of files and answers lookups from them until eviction
 * drops the pair. The public coroutines post the matching "Now" methods to one worker, so the
 * epoch and the index need no lock. A lookup hands out the epoch that a later store must bring
 * back, and a clearing in between makes that store fail. Storing and dropping entries run inside
 * changingFolder, which lets entries() trust the index in memory instead of listing the folder
 * again.
 */
#include "listen/cache/NativeListenAudioCache.h"

#include "listen/ListenJSON.h"

#include "platform/Async.h"
#include "platform/JsonFields.h"
#include "platform/JsonWriter.h"
#include "platform/PrivateFiles.h"
#include "platform/SerialExecutor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Both fields are required. Anything else gives nullopt, which audioNow treats as a broken entry
// and deletes.
std::optional<NativeListenAudioCache::Timing> NativeListenAudioCache::Timing::decoded(QByteArrayView bytes)
{
    const std::optional<JSONObject> object = ListenJSON::object(bytes);
    if (!object)
        return std::nullopt;
    const auto duration = JsonFields::number(*object, u"duration"_s);
    auto segments = JsonFields::record(*object, u"segments"_s, NativeListenAPI::segments);
    if (!duration || !segments)
        return std::nullopt;
    return Timing{*duration, std::move(*segments)};
}

// Writes the field names that decoded() reads, so the two must change together.
QByteArray NativeListenAudioCache::Timing::encoded() const
{
    JSONArray list;
    for (const NativeListenAPI::Segment& segment : segments)
        list.append(segment.json());
    return ListenJSON::compact(JSONObject{{u"duration"_s, duration}, {u"segments"_s, list}});
}

QString NativeListenAudioCache::applicationDirectory()
{
    return applicationDataFolder() + u"/"_s + QLatin1StringView(folderName);
}

// Creates no folder; the first store that passes its checks does that in prepareDirectory.
NativeListenAudioCache::NativeListenAudioCache(QString directory, qint64 bytesKept, int entriesKept)
    : m_directory(std::move(directory))
    , m_bytesKept(bytesKept)
    , m_entriesKept(entriesKept)
    , m_worker(std::make_unique<SerialExecutor>(u"listen audio cache"_s))
{}

// Defined here because the header only declares SerialExecutor, and unique_ptr needs the full type
// to delete it. The worker is the last member, so it is destroyed before the fields its jobs use.
NativeListenAudioCache::~NativeListenAudioCache() = default;

QString NativeListenAudioCache::key(const NativeListenAPI::Chunk& chunk, const QString& performance)
{
    // Each input is its own pair, so voice "a" with text "bc" and voice "ab" with text "c" give
    // different keys.
    JSONArray inputs;
    for (const NativeListenAPI::Input& input : chunk.inputs)
        inputs.append(JSONArray{input.voiceId, input.text});
    JSONObject keyed{{u"inputs"_s, inputs}, {u"performance"_s, performance}};
    if (chunk.futureText)
        keyed.insert(u"future"_s, *chunk.futureText);
    if (chunk.previousText)
        keyed.insert(u"previous"_s, *chunk.previousText);
    const QByteArray text =
        JsonWriter::write(keyed, JsonFormat{JsonFormat::Layout::Compact, true, false}).value_or(QByteArray());
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

bool NativeListenAudioCache::isValidKey(const QString& key)
{
    if (key.size() != 64)
        return false;
    return std::all_of(key.cbegin(), key.cend(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

QString NativeListenAudioCache::path(const QString& key, const char* extension) const
{
    return m_directory + u'/' + key + u'.' + QLatin1StringView(extension);
}

QCoro::Task<NativeListenAudioCache::Lookup> NativeListenAudioCache::lookup(QString key)
{
    auto job = [this, key] { return Lookup{m_epoch, audioNow(key)}; };
    auto task = runOn(*m_worker, std::move(job));
    co_return co_await task;
}

QCoro::Task<bool> NativeListenAudioCache::store(Cached cached, QString key, qint64 askedIn)
{
    auto job = [this, cached = std::move(cached), key, askedIn] { return storeNow(cached, key, askedIn); };
    auto task = runOn(*m_worker, std::move(job));
    co_return co_await task;
}

QCoro::Task<> NativeListenAudioCache::removeAll()
{
    auto job = [this] { removeAllNow(); };
    auto task = runOn(*m_worker, std::move(job));
    co_await task;
}

QCoro::Task<qint64> NativeListenAudioCache::epoch()
{
    auto job = [this] { return m_epoch; };
    auto task = runOn(*m_worker, std::move(job));
    co_return co_await task;
}

namespace {

// Widens the seconds before multiplying: 2 s and 5 ns give 2,000,000,005.
qint64 nanoseconds(const struct timespec& time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

qint64 NativeListenAudioCache::folderStamp() const
{
    struct stat info;
    if (stat(QFile::encodeName(m_directory).constData(), &info) != 0)
        return 0;
    return nanoseconds(info.st_mtim);
}

// The change must update m_index itself, as removeEntry and storeNow do. If the stamp matched
// beforehand, the index was true and only its stamp needs renewing: index 100, folder 100, folder
// 130 afterwards, so the stamp becomes 130. Had the folder stood at 120, something else changed
// it, and the index is dropped so that entries() lists again.
template<typename Change> void NativeListenAudioCache::changingFolder(Change change)
{
    const bool current = m_index && m_indexStamp != 0 && folderStamp() == m_indexStamp;
    change();
    if (current)
        m_indexStamp = folderStamp();
    else
        m_index.reset();
}

// Call it inside changingFolder, since deleting files moves the folder's time. A file that is
// already missing does no harm, so half an entry can be removed too.
void NativeListenAudioCache::removeEntry(const QString& key)
{
    QFile::remove(path(key, "json"));
    QFile::remove(path(key, "mp3"));
    if (m_index)
        m_index->remove(key);
}

std::optional<NativeListenAudioCache::Cached> NativeListenAudioCache::audioNow(const QString& key)
{
    if (!isValidKey(key))
        return std::nullopt;
    QFile timingFile(path(key, "json"));
    std::optional<Timing> timing;
    if (timingFile.open(QIODevice::ReadOnly))
        timing = Timing::decoded(timingFile.readAll());
    timingFile.close();
    QFile audioFile(path(key, "mp3"));
    std::optional<QByteArray> audio;
    if (timing && audioFile.open(QIODevice::ReadOnly)) {
        audio = audioFile.readAll();
        // readAll returns what it got before an error, so without this check cut-off audio could
        // count as a hit.
        if (audioFile.error() != QFileDevice::NoError)
            audio.reset();
    }
    audioFile.close();
    // An entry is useful only as a pair: if either half is missing or unreadable, both files go
    // and the lookup is a miss.
    if (!timing || !audio) {
        changingFolder([&] { removeEntry(key); });
        return std::nullopt;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Dating a file does not move the folder's time, so the index would still pass as current with
    // the old date. It is therefore updated by hand, from milliseconds to nanoseconds.
    if (m_index) {
        if (auto found = m_index->find(key); found != m_index->end())
            found->usedAt = now.toMSecsSinceEpoch() * 1'000'000;
    }
    for (QFile* file : {&timingFile, &audioFile}) {
        // Setting the time needs an open file, and WriteOnly alone would empty it.
        if (file->open(QIODevice::ReadWrite)) {
            file->setFileTime(now, QFileDevice::FileModificationTime);
            file->close();
        }
    }
    return Cached{std::move(*audio), std::move(*timing)};
}

bool NativeListenAudioCache::prepareDirectory()
{
    if (QFileInfo::exists(m_directory))
        return true;
    if (!ensurePrivateFolder(m_directory))
        return false;
    // The common mark that keeps a cache folder out of backups.
    QFile tag(m_directory + u"/CACHEDIR.TAG"_s);
    // The tag is optional: if it can't be written, the store still goes ahead.
    if (tag.open(QIODevice::WriteOnly))
        tag.write("Signature: 8a477f597d28d172789f06886806bc55\n# Quirewell's cache of studio audio.\n");
    return true;
}

bool NativeListenAudioCache::storeNow(const Cached& cached, const QString& key, qint64 askedIn)
{
    // If a lookup answered epoch 3 and removeAllNow has since made it 4, the audio belongs to the
    // cleared cache and is refused.
    if (askedIn != m_epoch)
        return false;
    if (!isValidKey(key))
        return false;
    // As the newest entry, audio over the whole limit would make evict() drop it and all older
    // entries with it.
    if (cached.audio.size() > m_bytesKept)
        return false;
    if (!prepareDirectory())
        return false;
    bool written = false;
    changingFolder([&] {
        if (!writePrivateFile(path(key, "mp3"), cached.audio))
            return;
        written = bool(writePrivateFile(path(key, "json"), cached.timing.encoded()));
        // The audio file is on disk even when the timing failed, so it is indexed with its size.
        // The lowest date then makes it the first to be evicted. A good entry takes the file's own
        // date, the one listFolder would read.
        if (m_index) {
            struct stat info;
            const bool dated = written && stat(QFile::encodeName(path(key, "json")).constData(), &info) == 0;
            m_index->insert(key,
                            Entry{key, cached.audio.size(),
                                  dated ? nanoseconds(info.st_mtim) : std::numeric_limits<qint64>::min()});
        }
    });
    if (!written)
        return false;
    evict();
    return true;
}

QList<NativeListenAudioCache::Entry> NativeListenAudioCache::entries()
{
    // Taken before the listing: a change made during it leaves this stamp behind the folder's, and
    // the next call lists again.
    const qint64 stamp = folderStamp();
    if (m_index && stamp != 0 && stamp == m_indexStamp)
        return m_index->values();
    QList<Entry> listed = listFolder();
    m_index.emplace();
    for (const Entry& entry : std::as_const(listed))
        m_index->insert(entry.key, entry);
    m_indexStamp = stamp;
    return listed;
}

QList<NativeListenAudioCache::Entry> NativeListenAudioCache::listFolder() const
{
    // The folder is read with the system's own calls: a store lists the whole folder, and at 5,000
    // entries the per-file work of a generic listing costs more than the store itself.
    QList<Entry> found;
    DIR* folder = opendir(QFile::encodeName(m_directory).constData());
    if (!folder)
        return found;
    QHash<QString, qsizetype> positions;
    // Joins KEY.mp3 and KEY.json into one entry, whichever comes first. The reference holds only
    // until the next append. Without a timing file the date stays lowest; without audio the size
    // stays 0.
    auto entryFor = [&](const QString& name) -> Entry& {
        auto it = positions.constFind(name);
        if (it == positions.cend()) {
            positions.insert(name, found.size());
            found.append(Entry{name, 0, std::numeric_limits<qint64>::min()});
            return found.last();
        }
        return found[*it];
    };
    const int descriptor = dirfd(folder);
    while (const dirent* item = readdir(folder)) {
        const QString name = QFile::decodeName(item->d_name);
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot <= 0)
            continue;
        const QStringView extension = QStringView(name).mid(dot + 1);
        const bool timing = extension == u"json";
        // Leaves out names such as CACHEDIR.TAG, so eviction does not touch them.
        if (!timing && extension != u"mp3")
            continue;
        struct stat info;
        const bool read = fstatat(descriptor, item->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
        Entry& entry = entryFor(name.left(dot));
        if (timing && read)
            entry.usedAt = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
        else if (!timing && read)
            entry.bytes = info.st_size;
    }
    // Also closes the descriptor taken from dirfd.
    closedir(folder);
    return found;
}

void NativeListenAudioCache::evict()
{
    QList<Entry> all = entries();
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.usedAt > b.usedAt; });
    changingFolder([&] {
        qint64 total = 0;
        // The newest entries are counted first. With a limit of 100 bytes and sizes 60, 30 and 20,
        // the totals are 60, 90 and 110, so the third goes. The total is not lowered after a
        // removal, so once the size limit is passed all older entries go as well. The list is a
        // copy, so removeEntry may change the index meanwhile.
        for (qsizetype position = 0; position < all.size(); ++position) {
            total += all[position].bytes;
            if (total > m_bytesKept || position >= m_entriesKept)
                removeEntry(all[position].key);
        }
    });
}

// Raises the epoch even if the deletion fails, so stores asked for earlier are refused either way.
// The next accepted store creates the folder again.
void NativeListenAudioCache::removeAllNow()
{
    ++m_epoch;
    m_index.reset();
    QDir(m_directory).removeRecursively();
}
