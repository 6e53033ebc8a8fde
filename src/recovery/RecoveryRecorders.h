#pragma once

#include "document/ScreenplayDocumentStores.h"
#include "recovery/ScreenplayStores.h"

#include <memory>

class NativeSharedClock;

// Makes the recovery recorder of each open document, over the application's stores and clock.
class RecoveryRecorders final : public ScreenplayRecoveryRecorders {
public:
    RecoveryRecorders(ScreenplayStores stores, std::shared_ptr<NativeSharedClock> clock);

    // The recovery and version stores as the document object is given them.
    static ScreenplayDocumentStores documentStores(const ScreenplayStores& stores,
                                                   std::shared_ptr<NativeSharedClock> clock);

    std::unique_ptr<ScreenplayRecoveryRecording> makeRecorder(const QUuid& id, double quietDelay, double longestDelay,
                                                              ScreenplayRecoverySnapshotProvider snapshot,
                                                              ScreenplayRecoveryOutcome outcome) override;
    void flush() override;

private:
    ScreenplayStores m_stores;
    std::shared_ptr<NativeSharedClock> m_clock;
};
