#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class DocumentSharedBoard;
class NativeSharedPolicyReading;

// What the views read of the session that ties an open shared script to its shared document. The shared
// script's storage, in the shared binding's area, offers it (ScriptStorage::sharedWindow); the document
// never depends on those areas.
class DocumentSharedWindow {
public:
    virtual ~DocumentSharedWindow() = default;

    virtual const NativeSharedPolicyReading& policy() const = 0;
    // The short status text of the shared script.
    virtual QString statusLabel() const = 0;
    // The shared script's id at the service, once its session has one.
    virtual std::optional<QString> sharedDocumentID() const { return std::nullopt; }
    // Watches the document's new window.
    virtual void observe(QObject* window) = 0;
    // Sends what it holds, then answers whether closing now would lose changes this computer can't keep.
    virtual QCoro::Task<bool> asksBeforeClosing() = 0;
    // Ends the window's use of the shared binding and session.
    virtual QCoro::Task<void> close() = 0;

    // Listen and Analysis: whether the row the window was opened with allows them, and whether its current
    // session's published state does (none without a session).
    virtual bool rowAllowsListenAndAnalysis() const { return true; }
    virtual std::optional<bool> sessionAllowsListenAndAnalysis() const { return std::nullopt; }
    // Calls `changed` on the main thread whenever the window's session, or that session's published state,
    // changed; the answer stops it.
    virtual std::function<void()> watchSession(std::function<void()> changed)
    {
        Q_UNUSED(changed);
        return [] {};
    }
    // Has the current session fetch its library row again; its failures are dropped.
    virtual void refetchRow() {}

    // The beat board's side of the window; none until the window offers one.
    virtual DocumentSharedBoard* beatBoard() const { return nullptr; }
    // The session whose presence the board shows and sends (a presence session of the shared area).
    virtual QObject* boardSession() const { return nullptr; }
};
