/*
 * Makes a document's storage out of a session window. Local edits of text and fields pass to
 * whichever bindings are set, card changes go to the card steps, and questions about access are
 * answered from the window's policy each time they are asked. Closing goes through the window too,
 * either awaited with a question to the writer or started and left to finish alone.
 */
#include "shared_adapters/storage/SharedScriptStorage.h"

#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocument.h"
#include "shared_adapters/storage/SharedCardSteps.h"
#include "shared_adapters/storage/SharedScriptBindings.h"

#include <QObject>

namespace {

// The window is taken by value, so the coroutine itself keeps it alive until the close is done,
// even if the storage is destroyed meanwhile.
QCoro::Task<void> closeSession(std::shared_ptr<DocumentSharedWindow> window)
{
    co_await window->close();
}

} // namespace

// The card steps hold a plain reference into the window, so it must not be null. They are made
// from m_window, declared before m_cards, because the parameter has been moved from by then.
SharedScriptStorage::SharedScriptStorage(ScriptStorageHost& host, std::shared_ptr<DocumentSharedWindow> window,
                                         NativeScriptStorage place)
    : ScriptStorage(host)
    , m_window(std::move(window))
    , m_cards(std::make_shared<SharedCardSteps>(host, *m_window))
    , m_place(place)
{}

SharedScriptStorage::~SharedScriptStorage() = default;

void SharedScriptStorage::moveIn(ScreenplayDocument& document, std::shared_ptr<DocumentSharedWindow> window)
{
    // The arguments are evaluated before the call, so the old storage still tells its place before
    // it is replaced.
    document.setStorage(
        std::make_unique<SharedScriptStorage>(document.storageHost(), std::move(window), document.storage()));
}

SharedScriptStorage* SharedScriptStorage::of(const ScreenplayDocument& document)
{
    return dynamic_cast<SharedScriptStorage*>(&document.scriptStorage());
}

void SharedScriptStorage::setTextBinding(std::shared_ptr<SharedTextBinding> binding)
{
    m_text = std::move(binding);
}

void SharedScriptStorage::setFieldBinding(std::shared_ptr<SharedFieldBinding> binding)
{
    m_fields = std::move(binding);
}

QObject* SharedScriptStorage::sharedEditor() const
{
    // Null when no text binding is set, and also when the binding is not a QObject.
    return dynamic_cast<QObject*>(m_text.get());
}

void SharedScriptStorage::takeLocalElements(std::optional<EditedRange> editedRange,
                                            const ScreenplayElementList& previous, const ScreenplayElementList& next)
{
    if (m_text)
        m_text->localChange(editedRange, previous, next);
}

void SharedScriptStorage::takeLocalFieldChange()
{
    // Named after its title, as the other writers see it named once the field reaches them.
    m_host.takeTitleAsName();
    // The name above is taken even while no field binding is set.
    if (m_fields)
        m_fields->localChange();
}

NativeDocumentAccessPolicy SharedScriptStorage::accessPolicy(bool frozen) const
{
    Q_UNUSED(frozen); // a shared script's session says what may change
    NativeDocumentAccessPolicy policy;
    const NativeSharedPolicyReading& reading = m_window->policy();
    if (reading.isBlocking()) {
        // A blocking policy turns every permission off, then gives back only creating and reading.
        policy = NativeDocumentAccessPolicy{false, false, false, false, false, false, false, false, false, false};
        policy.canCreate = true;
        policy.canRead = true;
        return policy;
    }
    // Both must hold: edit access alone is not enough while the session is not editable at the
    // moment. Saving stays off even for a writer who may edit, since the document keeps no changes
    // of its own.
    const bool editable = reading.access() == NativeSharedAccess::Edit && reading.isEditable();
    policy.canEdit = editable;
    policy.canEditTitlePage = editable;
    policy.canSave = false;
    return policy;
}

bool SharedScriptStorage::canSaveCopy(const NativeDocumentAccessPolicy& policy) const
{
    Q_UNUSED(policy);
    return !m_window->policy().isBlocking();
}

bool SharedScriptStorage::mayChangeCards()
{
    return m_cards->mayChange();
}

void SharedScriptStorage::takeLocalCards(const JSONArray& before, const JSONArray& after)
{
    m_cards->takeLocalChange(before, after);
}

void SharedScriptStorage::beginCardText(const QString& key)
{
    m_cards->beginText(key);
}

bool SharedScriptStorage::finishCardText(const QString& key, const std::pair<QString, QString>& title,
                                         const std::pair<QString, QString>& note)
{
    m_cards->finishText(key, title, note);
    // True even if the edit was unchanged or refused: the card steps have dealt with it either
    // way.
    return true;
}

void SharedScriptStorage::acknowledgeRestoredCard(const QString& key)
{
    m_cards->acknowledgeRestored(key);
}

QCoro::Task<bool> SharedScriptStorage::prepareToClose(std::function<QCoro::Task<bool>()> askToCloseAnyway)
{
    // Everything the wait needs is copied first: the storage may go with its document meanwhile.
    const std::shared_ptr<DocumentSharedWindow> window = m_window;
    const bool asks = co_await window->asksBeforeClosing();
    if (asks) {
        // A "no" from the writer returns before the close, so the session stays open. The task is
        // held in a variable so that it outlives the wait.
        auto asking = askToCloseAnyway();
        if (!co_await asking)
            co_return false;
    }
    co_await window->close();
    co_return true;
}

void SharedScriptStorage::close()
{
    // The returned task is dropped on purpose; a QCoro coroutine starts at once and runs on
    // without it.
    closeSession(m_window);
}

bool SharedScriptStorage::staysThroughMove(NativeScriptStorage place)
{
    // Only the place changes; window, bindings and card steps carry on. A move from ThisComputer
    // to Cloud turns mayChooseIdentity() false and keepsCopiesSealed() true.
    m_place = place;
    return true;
}
