#pragma once

#include "document/ScriptStorage.h"

#include <memory>

class ScreenplayDocument;
class SharedCardSteps;
class SharedFieldBinding;
class SharedTextBinding;

// A shared script's storage: its text lives in the shared engine behind the session window the shared
// window area made, with the text and field bindings that window attaches once its session has a
// document. The storage hands each local change to its binding; the document keeps no undo and no edited
// mark, saves only copies while the session allows them, and closes through the session. It stays the
// script's storage through a move of the private copy beneath it, at the new place. The cards change as
// board steps (SharedCardSteps).
class SharedScriptStorage final : public ScriptStorage {
public:
    SharedScriptStorage(ScriptStorageHost& host, std::shared_ptr<DocumentSharedWindow> window,
                        NativeScriptStorage place);
    ~SharedScriptStorage() override;

    // Makes `document` a shared script behind `window`, at the place it lives now; the storage it had goes.
    static void moveIn(ScreenplayDocument& document, std::shared_ptr<DocumentSharedWindow> window);
    // The storage of a shared script; none for any other.
    static SharedScriptStorage* of(const ScreenplayDocument& document);

    // The bindings, from the session's first document on; each replaces the one before.
    void setTextBinding(std::shared_ptr<SharedTextBinding> binding);
    void setFieldBinding(std::shared_ptr<SharedFieldBinding> binding);

    NativeScriptStorage place() const override { return m_place; }

    bool documentKeepsChanges() const override { return false; }
    bool documentKeepsUndo(ScriptChange::Parts) const override { return false; }
    NativeDocumentAccessPolicy accessPolicy(bool frozen) const override;
    bool canSaveCopy(const NativeDocumentAccessPolicy& policy) const override;
    std::optional<qsizetype> titlePageImageLimit() const override { return sharedTitlePageImageLimit; }
    bool mayChooseIdentity() const override { return m_place == NativeScriptStorage::ThisComputer; }
    bool keepsCopiesSealed() const override { return m_place == NativeScriptStorage::Cloud; }

    void takeLocalElements(std::optional<EditedRange> editedRange, const ScreenplayElementList& previous,
                           const ScreenplayElementList& next) override;
    void takeLocalFieldChange() override;

    DocumentSharedWindow* sharedWindow() const override { return m_window.get(); }
    QObject* sharedEditor() const override;

    DocumentSharedBoard* board() const override { return m_window->beatBoard(); }
    QObject* boardSession() const override { return m_window->boardSession(); }
    bool mayChangeCards() override;
    void takeLocalCards(const JSONArray& before, const JSONArray& after) override;
    void beginCardText(const QString& key) override;
    bool finishCardText(const QString& key, const std::pair<QString, QString>& title,
                        const std::pair<QString, QString>& note) override;
    void acknowledgeRestoredCard(const QString& key) override;

    bool maySave(bool copy, bool canSaveCopy) const override { return copy && canSaveCopy; }
    QCoro::Task<std::expected<void, ScreenplayDocumentError>> autosave() override { co_return {}; }
    std::optional<QString> statusLabel() const override { return m_window->statusLabel(); }

    void observeWindow(QObject* window) override { m_window->observe(window); }
    QCoro::Task<bool> prepareToClose(std::function<QCoro::Task<bool>()> askToCloseAnyway) override;
    void close() override;
    bool staysThroughMove(NativeScriptStorage place) override;

private:
    std::shared_ptr<DocumentSharedWindow> m_window;
    std::shared_ptr<SharedTextBinding> m_text;
    std::shared_ptr<SharedFieldBinding> m_fields;
    // The cards' changes as board steps, which keep their undo.
    std::shared_ptr<SharedCardSteps> m_cards;
    NativeScriptStorage m_place;
};
