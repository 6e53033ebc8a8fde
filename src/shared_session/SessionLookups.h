#pragma once

#include "shared_keys/NativeTrustedKeyLookup.h"

#include <QSet>
#include <QString>

#include <memory>
#include <mutex>

class NativeKeyDirectory;
class SessionMemberList;
class SessionShared;

// The trusted keys a session's key ring may open with: the user's key directory, and, when a key is
// missing there, one refresh of the member list for that user and key (the list reports members' keys
// to the directory), after which the session tries again. Safe from any thread; holds the session only
// through SessionShared's weak reference. Held through std::shared_ptr.
class SessionLookups final : public NativeTrustedKeyLookup, public std::enable_shared_from_this<SessionLookups> {
public:
    SessionLookups(std::shared_ptr<NativeKeyDirectory> directory, std::shared_ptr<SessionMemberList> list,
                   std::shared_ptr<SessionShared> shared);

    // The directory's trusted key; on a miss, the member list is refreshed once for the pair. Never fails:
    // a directory that cannot answer gives none, without a refresh.
    QCoro::Task<std::expected<std::optional<NativeMemberPublicKey>, NativeAnyError>> trustedKey(QString userId,
                                                                                                QString keyId) override;
    // Starts at most one member-list refresh per user and key id (which may be empty); a refresh that
    // fails is forgotten, so the next miss tries again.
    void unexpected(const QString& userId, const QString& keyId);

private:
    static QCoro::Task<void> refreshFor(std::shared_ptr<SessionLookups> self, QString pair);

    const std::shared_ptr<NativeKeyDirectory> m_directory;
    const std::shared_ptr<SessionMemberList> m_list;
    const std::shared_ptr<SessionShared> m_shared;
    std::mutex m_lock;
    QSet<QString> m_refreshed; // user id, NUL, key id: refreshes started and not failed
};
