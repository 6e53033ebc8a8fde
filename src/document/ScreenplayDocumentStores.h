#pragma once

#include "model/QuirewellDocumentModel.h"
#include "platform/FileReplacement.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// What an open document asks of the recovery and version stores. The recovery area implements these
// interfaces; each store works on a serial queue of its own, so every call here returns at once.

// Why a version of a script was kept.
enum class ScreenplayVersionKind {
    Saved,
    Autosaved,
    Opened,
    WhileWriting,
    BeforeRestoring,
    ClosedWithoutSaving,
    NotRestored,
    OtherDevice,
};

// How a version recording ended.
struct ScreenplayVersionOutcome {
    enum class Kind {
        Recorded,
        Skipped,
        Failed
    };

    Kind kind = Kind::Recorded;
    QString failure; // what went wrong, for `Failed`
};

class ScreenplayVersionRecording {
public:
    struct Request {
        QuirewellDocumentModel model;
        ScreenplayVersionKind kind = ScreenplayVersionKind::Saved;
        QString title;
        QString filePath; // empty for an untitled script
        QDateTime at;
        std::optional<double> unlessWithin; // seconds: skip when the latest version is younger
        bool sealed = false;                // kept only sealed (see ScreenplayRecoverySnapshot::sealed)
    };
    using Completion = std::function<void(const ScreenplayVersionOutcome&)>;

    virtual ~ScreenplayVersionRecording() = default;

    // Queues the recording on the store's queue; `done`, when given, is called on that queue.
    virtual void record(Request request, Completion done) = 0;
    // Queues moving the versions kept under one script id to another, as when a script gets a new id.
    virtual void moveVersions(const QString& from, const QString& to) = 0;
    // Blocks until every recording queued before the call has finished. For quitting.
    virtual void flush() = 0;
};

// What a recovery copy is made of.
struct ScreenplayRecoverySnapshot {
    QuirewellDocumentModel model;
    QString title;
    QString filePath; // empty for an untitled script
    // A script sealed everywhere else on this computer (a private cloud script): the recovery copy and the
    // versions are kept sealed too, or not at all.
    bool sealed = false;
};

// The recovery recorder of one open document.
class ScreenplayRecoveryRecording {
public:
    virtual ~ScreenplayRecoveryRecording() = default;

    // Arms the recorder: it records a quiet delay after the last change, and no later than the longest
    // delay after the first change not yet recorded.
    virtual void documentChanged(const QDateTime& at) = 0;
    // Records a recovery copy now.
    virtual void recordNow() = 0;
    // Cancels the timer and removes this document's recovery copy.
    virtual void discard() = 0;
};

// Called on the main thread; nothing when the document is gone or not edited.
using ScreenplayRecoverySnapshotProvider = std::function<std::optional<ScreenplayRecoverySnapshot>()>;
// Called on the main thread when the disk refused the document's recovery copy (why), and again with
// nothing once a copy is kept after that.
using ScreenplayRecoveryOutcome = std::function<void(std::optional<DiskRefusal> refused)>;

class ScreenplayRecoveryRecorders {
public:
    virtual ~ScreenplayRecoveryRecorders() = default;

    virtual std::unique_ptr<ScreenplayRecoveryRecording> makeRecorder(const QUuid& id, double quietDelay,
                                                                      double longestDelay,
                                                                      ScreenplayRecoverySnapshotProvider snapshot,
                                                                      ScreenplayRecoveryOutcome outcome) = 0;
    // Blocks until every recovery write queued before the call has finished. For quitting.
    virtual void flush() = 0;
};

// The recovery and version stores a document writes to. Either may be absent until the recovery area
// provides it; a document then records nothing there.
struct ScreenplayDocumentStores {
    std::shared_ptr<ScreenplayRecoveryRecorders> recovery;
    std::shared_ptr<ScreenplayVersionRecording> versions;
};
