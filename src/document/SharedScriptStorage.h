#pragma once

#include "document/ScriptStorage.h"

// A shared script: its text lives in the shared engine behind the session window the shared-script areas
// attach (with its text and field bindings). The document keeps no undo and no edited mark, saves only
// copies while the session allows them, and closes through the session.
class SharedScriptStorage final : public ScriptStorage {
public:
    SharedScriptStorage(ScriptStorageHost& host, std::shared_ptr<DocumentSharedWindow> window,
                        NativeScriptStorage place)
        : ScriptStorage(host), m_window(std::move(window)), m_place(place)
    {
    }

    NativeScriptStorage place() const override { return m_place; }

    bool documentKeepsChanges() const override { return false; }
    bool documentKeepsUndo(ScriptChange::Parts) const override { return false; }
    NativeDocumentAccessPolicy accessPolicy(bool frozen) const override;
    bool canSaveCopy(const NativeDocumentAccessPolicy& policy) const override;
    std::optional<qsizetype> titlePageImageLimit() const override { return sharedTitlePageImageLimit; }
    bool mayChooseIdentity() const override { return m_place == NativeScriptStorage::ThisComputer; }
    bool keepsCopiesSealed() const override { return m_place == NativeScriptStorage::Cloud; }

    DocumentSharedBoard* board() const override { return m_window->beatBoard(); }
    QObject* boardSession() const override { return m_window->boardSession(); }
    bool mayChangeCards() override;

    bool maySave(bool copy, bool canSaveCopy) const override { return copy && canSaveCopy; }
    QCoro::Task<std::expected<void, ScreenplayDocumentError>> autosave() override { co_return {}; }
    std::optional<QString> statusLabel() const override { return m_window->statusLabel(); }

    void observeWindow(QObject* window) override { m_window->observe(window); }
    QCoro::Task<bool> prepareToClose(std::function<QCoro::Task<bool>()> askToCloseAnyway) override;
    void close() override;

private:
    std::shared_ptr<DocumentSharedWindow> m_window;
    NativeScriptStorage m_place;
};
