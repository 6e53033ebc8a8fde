#pragma once

#include "document/ScreenplayDocumentStores.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct ScreenplayDocumentServices;

// The copies of a script kept on this computer besides its file: the recovery copy of its unsaved changes
// (kept by a recorder made on first use) and its versions among the Earlier Versions. A private cloud
// script is sealed everywhere else on this computer, so its copies here are kept sealed too.
class ScriptKeptCopies {
public:
    // What the copies read of their script.
    struct Script {
        // The script for a recovery copy now; none when nothing is unsaved.
        ScreenplayRecoverySnapshotProvider recoverySnapshot;
        // The disk refused the recovery copy (why), or took it again (none).
        ScreenplayRecoveryOutcome recoveryKept;
        // Whether the copies are kept sealed.
        std::function<bool()> sealed;
    };

    ScriptKeptCopies(const ScreenplayDocumentServices& services, Script script);
    ~ScriptKeptCopies();

    // The recorder of recovery copies; none without a recovery store.
    ScreenplayRecoveryRecording* recovery();
    // Keeps a version of `model`; `unlessWithin` seconds of the last one of its kind skip it.
    void recordVersion(const QuirewellDocumentModel& model, ScreenplayVersionKind kind, const QString& title,
                       const QString& filePath, std::optional<double> unlessWithin);

    // The notice that the disk refuses the recovery copy, saying why; each begins with unkeptNoticeStart().
    static QString unkeptNotice(DiskRefusal refused);
    static QString unkeptNoticeStart();

private:
    const ScreenplayDocumentServices& m_services;
    Script m_script;
    std::unique_ptr<ScreenplayRecoveryRecording> m_recovery;
};
