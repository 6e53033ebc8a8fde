#pragma once

#include "model/QuirewellDocumentModel.h"
#include "recovery/ScreenplayCalendar.h"
#include "recovery/ScreenplayCopySealing.h"
#include "recovery/ScreenplayVersion.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class SerialExecutor;

// Why a kept version could not be read back.
struct ScreenplayVersionReadError {
    enum class Kind {
        Read,       // the version file is missing or could not be read
        Decompress, // its LZFSE data is damaged
        Decode,     // the decompressed bytes are not a readable script file
        Locked,     // a sealed version while its key is not unlocked here: it opens once the key is
    };

    Kind kind = Kind::Read;
    QString detail;

    QString message() const;
};

// The local history of every script: at moments that matter (opened, saved, autosaved, while writing,
// before a restore, closed unsaved, not restored, replaced by another device) a copy of the script is kept
// as "<id>.qwg.lzfse" (the script file compressed with LZFSE) beside its record "<id>.json", in a folder
// per script under `directory`. A version of a script that is sealed everywhere else on this computer is
// kept as "<id>.qwg.sealed" instead, the script file sealed by the store's `ScreenplayCopySealing`, and its
// record leaves the title out. Each new version thins the script's history (ScreenplayVersionPruning).
// Nothing here is uploaded.
//
// Every disk operation runs on one serial queue of the store's own, in the order asked. `record` and
// `moveVersions` return at once and report on that queue; `versions`, `model` and `flush` block the caller
// until the queue has run them, so main-thread code calls them from a background task. Folders are 0700,
// files 0600, each written whole or not at all.
class ScreenplayVersionStore {
public:
    // How a recording ended. Skipped and recorded both mean the content is kept; failed means it is not.
    struct RecordOutcome {
        enum class Kind {
            Recorded, // a new version was written
            Skipped,  // the newest version is too recent, or already holds this content
            Failed,   // writing failed; nothing of this content was kept
        };

        Kind kind = Kind::Recorded;
        std::optional<ScreenplayVersion> version; // for `Recorded`
        QString failure;                          // for `Failed`

        bool keepsContent() const { return kind != Kind::Failed; }
    };
    using RecordCompletion = std::function<void(const RecordOutcome&)>;

    struct Options {
        // Counts the pages and words of the content (the layout area's one-off measure by default).
        ScriptStatsCounter countStats;
        // The calendar of pruning, asked at each prune (the writer's current calendar by default).
        std::function<ScreenplayCalendar()> calendar;
        // The current time stamped into encoded scripts (the system clock by default).
        std::function<QDateTime()> now;
    };

    explicit ScreenplayVersionStore(const QString& directory, Options options = {});
    ~ScreenplayVersionStore();

    ScreenplayVersionStore(const ScreenplayVersionStore&) = delete;
    ScreenplayVersionStore& operator=(const ScreenplayVersionStore&) = delete;

    QString directory() const { return m_directory; }

    // Keeps a version of `model` dated `at`, unless `unlessWithin` seconds have not passed since the newest
    // version, or the newest version holds the same content (whatever its kind). `filePath` is the
    // script's file, empty for an untitled script. `done` runs on the store's queue. A `sealed` version
    // is kept only in sealed form: it fails while the store has no sealing or the sealing has no key.
    void record(const QuirewellDocumentModel& model, ScreenplayVersion::Kind kind, const QString& title,
                const QString& filePath, const QDateTime& at, std::optional<double> unlessWithin = std::nullopt,
                RecordCompletion done = {}, bool sealed = false);

    // What seals the versions recorded as sealed, and opens them, from the next queued operation on.
    void setSealing(std::shared_ptr<const ScreenplayCopySealing> sealing);

    // The kept versions of a script, newest first. Blocks on the queue; never fails.
    QList<ScreenplayVersion> versions(const QString& documentID) const;
    // The newest kept version, of any script, whose file had the name `fileName` (records keep the file's
    // name, not its folder): how a file that no longer reads, so has no id, finds its history. Blocks on
    // the queue; nothing when no record names that file.
    std::optional<ScreenplayVersion> newestVersionOfFile(const QString& fileName) const;
    // The script a version holds. Blocks on the queue.
    std::expected<QuirewellDocumentModel, ScreenplayVersionReadError> model(const ScreenplayVersion& version) const;

    // Moves every version of a script to its new id (a script that took a new identity). Each version
    // moves whole or stays where it was; the old folder goes only once empty. `done` runs on the queue.
    void moveVersions(const QString& from, const QString& to, std::function<void()> done = {});

    // Blocks until the work queued before it has run. For quitting.
    void flush();

    // The file-system-safe name of a document id: the id itself when it is 1 to 96 ASCII letters, digits,
    // "-" or "_", otherwise the hexadecimal SHA-256 of its UTF-8 bytes. Never path syntax, never longer
    // than a file name may be.
    static QString folderName(const QString& documentID);
    // Whether `name` may stand as one file name in a folder: not empty, at most 255 bytes in UTF-8, no
    // "/" or NUL, not "." or "..".
    static bool isSafeFileName(const QString& name);
    // The fingerprint of a script's content: SHA-256 of its canonical JSON with id, update stamp and
    // lineage cleared, as 64 lower-case hexadecimal digits.
    static QString contentHash(const QuirewellDocumentModel& model);

private:
    struct Queue;

    const QString m_directory;
    std::shared_ptr<Queue> m_queue;
};
