#pragma once

#include "document/ScriptStorage.h"

// A script kept as a file on this computer: saved by the document's own saves, autosaved in place or as a
// recovery copy, and watched for changes another program makes to the file.
class ScriptFileStorage final : public ScriptStorage {
public:
    using ScriptStorage::ScriptStorage;

    NativeScriptStorage place() const override { return NativeScriptStorage::ThisMac; }
    QCoro::Task<std::expected<void, ScreenplayDocumentError>> autosave() override;
    QCoro::Task<bool> prepareToClose(std::function<QCoro::Task<bool>()> askToCloseAnyway) override;
};
