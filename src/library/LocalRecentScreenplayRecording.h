#pragma once

#include "document/ScreenplayDocumentServices.h"

class Defaults;

// What an open document records as recent (after a save, an export, or becoming a local file) goes
// to the local library's recent list.
class LocalRecentScreenplayRecording final : public RecentScreenplayRecording {
public:
    // The standard defaults when none are given.
    explicit LocalRecentScreenplayRecording(Defaults* defaults = nullptr);

    void record(const QString& path) override;

private:
    Defaults& m_defaults;
};
