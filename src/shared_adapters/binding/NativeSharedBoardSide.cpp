/*
 * Forwards the document's card operations to the board window and its sync, with empty answers
 * when they are gone. Sending, acknowledging and heads need a running sync; notices, renamed cards
 * and restored cards need only the window, so they can still be read after the sync has stopped.
 * Both window signals lead to notify, which runs the registered watchers.
 */
#include "shared_adapters/binding/NativeSharedBoardSide.h"

#include "automerge/AutomergeHeads.h"
#include "shared_adapters/binding/NativeSharedBoardSync.h"
#include "shared_adapters/binding/NativeSharedBoardWindow.h"

NativeSharedBoardSide::NativeSharedBoardSide(NativeSharedBoardWindow* window, QObject* parent)
    : QObject(parent)
    , m_window(window)
{
    if (window) {
        connect(window, &NativeSharedBoardWindow::restoredCardsChanged, this, &NativeSharedBoardSide::notify);
        connect(window, &NativeSharedBoardWindow::boardNoticeChanged, this, &NativeSharedBoardSide::notify);
    }
}

NativeSharedBoardSide::~NativeSharedBoardSide() = default;

bool NativeSharedBoardSide::hasSync() const
{
    return m_window && m_window->board && !m_window->board->isStopped();
}

std::any NativeSharedBoardSide::heads() const
{
    if (!hasSync() || !m_window->board->heads())
        return {};
    return *m_window->board->heads();
}

void NativeSharedBoardSide::send(const JSONArray& before, const JSONArray& after, const std::any& at, bool inUndo)
{
    if (!hasSync())
        return;
    std::optional<AutomergeHeads> heads;
    // The pointer form of any_cast gives null for an empty value or another type instead of
    // throwing; the edit then goes out without heads.
    if (const auto* given = std::any_cast<AutomergeHeads>(&at))
        heads = *given;
    m_window->board->send(before, after, heads, inUndo);
}

void NativeSharedBoardSide::acknowledgeRestored(const QString& key)
{
    if (hasSync())
        m_window->board->acknowledgeRestored(key);
}

bool NativeSharedBoardSide::boardSaid() const
{
    return m_window && m_window->boardSaid();
}

void NativeSharedBoardSide::sayCannotEdit()
{
    if (m_window)
        m_window->sayCannotEdit();
}

std::optional<QString> NativeSharedBoardSide::boardNotice() const
{
    return m_window ? m_window->boardNotice() : std::nullopt;
}

QMap<QString, QString> NativeSharedBoardSide::renamedCards() const
{
    return m_window ? m_window->renamedCards : QMap<QString, QString>();
}

QSet<QString> NativeSharedBoardSide::restoredCards() const
{
    return m_window ? m_window->restoredCards() : QSet<QString>();
}

std::function<void()> NativeSharedBoardSide::watch(std::function<void()> changed)
{
    // Ids only count up, so a stop function called late or twice cannot remove a watcher
    // registered after it.
    const qint64 id = m_nextWatcher++;
    m_watchers.emplace(id, std::move(changed));
    return [self = QPointer(this), id] {
        if (self)
            self->m_watchers.erase(id);
    };
}

void NativeSharedBoardSide::notify()
{
    // A watcher may stop itself while it runs.
    const auto watchers = m_watchers;
    // Runs over the copy in order of registration: a watcher removed during the round may still
    // run once, and one added waits for the next.
    for (const auto& [id, watcher] : watchers)
        watcher();
}
