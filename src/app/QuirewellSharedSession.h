#pragma once

#include "cloud/sharing/CloudSharingServices.h"

#include <memory>

class NativeSharedSession;

// An open shared session as the coordinator's share operations see it: its access and role, its engine,
// and the session's own controls passed through. Main thread.
class QuirewellSharedSession final : public CloudSharedSession {
public:
    explicit QuirewellSharedSession(std::shared_ptr<NativeSharedSession> session);

    const std::shared_ptr<NativeSharedSession>& session() const { return m_session; }

    QString documentId() const override;
    QString userId() const override;
    bool isClosed() const override;
    std::optional<NativeSharedStop> stopped() const override;
    void reopen() override;
    void resume() override;
    void restartAfterCollaborationOff() override;
    void libraryChanged() override;

    State state() const override;
    std::shared_ptr<CloudSharedEngine> engine() const override;

private:
    std::shared_ptr<NativeSharedSession> m_session;
};
