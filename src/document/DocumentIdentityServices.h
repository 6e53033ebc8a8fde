#pragma once

#include <QString>

#include <memory>

class NativeDocumentLineage;

// What a script's new id reaches besides the script: the lineage lookup that chooses it, and the stores
// that keep data under the old id and move it over. The version store moves through
// ScreenplayVersionRecording. A member left empty is a store that is not there: nothing is moved, and
// without a lineage lookup every id stays.

// The writing history kept under a script's id.
class WritingHistoryMoving {
public:
    virtual ~WritingHistoryMoving() = default;
    // Nothing when the ids are equal or no history is kept under `from`. Synchronous.
    virtual void moveHistory(const QString& from, const QString& to) = 0;
};

// The Listen settings saved under a script's id.
class ListenSettingsMoving {
public:
    virtual ~ListenSettingsMoving() = default;
    // Nothing when the ids are equal or nothing is saved under `from`. Synchronous.
    virtual void moveSaved(const QString& from, const QString& to) = 0;
};

struct DocumentIdentityServices {
    std::shared_ptr<NativeDocumentLineage> lineage;
    std::shared_ptr<WritingHistoryMoving> writingHistory;
    std::shared_ptr<ListenSettingsMoving> listenSettings;
};
