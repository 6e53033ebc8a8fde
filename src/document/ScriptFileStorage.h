#pragma once

#include "document/ScriptStorage.h"

#include <memory>

// A script kept as a file on this computer: saved by the document's own saves, autosaved in place or as a
// recovery copy, and watched for changes another program makes to the file (its ScriptFileWatch).
class ScriptFileStorage final : public ScriptStorage {
public:
    explicit ScriptFileStorage(ScriptStorageHost& host);
    ~ScriptFileStorage() override;

    NativeScriptStorage place() const override { return NativeScriptStorage::ThisComputer; }
    QCoro::Task<std::expected<void, ScreenplayDocumentError>> autosave() override;
    QCoro::Task<bool> prepareToClose(std::function<QCoro::Task<bool>()> askToCloseAnyway) override;

    ScriptFileWatch* fileWatch() override { return m_watch.get(); }
    void watchFile() override;
    QCoro::Task<std::expected<void, ScreenplayDocumentError>> settleChangeOnDisk(QString path, bool autosave,
                                                                                 SaveAgain saveAgain) override;

private:
    const std::unique_ptr<ScriptFileWatch> m_watch;
};
