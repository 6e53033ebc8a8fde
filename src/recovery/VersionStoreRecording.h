#pragma once

#include "document/ScreenplayDocumentStores.h"

#include <memory>

class ScreenplayVersionStore;

// The version store as an open document records into it.
class VersionStoreRecording final : public ScreenplayVersionRecording {
public:
    explicit VersionStoreRecording(std::shared_ptr<ScreenplayVersionStore> store);

    void record(Request request, Completion done) override;
    void moveVersions(const QString& from, const QString& to) override;
    void flush() override;

private:
    std::shared_ptr<ScreenplayVersionStore> m_store;
};
