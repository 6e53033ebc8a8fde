#pragma once

#include "service/NativeCollaborationEnums.h"
#include "service/NativeSharedMember.h"
#include "shared_library/NativeLibraryTypes.h"
#include "shared_session/KeptMemberList.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class NativeCollaborationAPI;
class NativeKeyDirectory;

// The member list of one shared script as the service last gave it. One fetch at a time: every caller
// that comes while it runs gets its outcome, each resumed on its own thread. Each fetch shows the other
// members' listed keys to the key directory. Safe from any thread that runs an event loop.
class NativeLibraryMemberList : public std::enable_shared_from_this<NativeLibraryMemberList> {
public:
    using Members = std::expected<QList<NativeSharedMember>, NativeAnyError>;

    NativeLibraryMemberList(QString documentId, QString userId, std::shared_ptr<const NativeCollaborationAPI> api,
                            NativeLibraryToken token, std::shared_ptr<NativeKeyDirectory> directory);

    const QString& documentId() const { return m_list.documentId(); }

    // Fetches now, joining a fetch that runs.
    QCoro::Task<Members> refresh();
    // A joined member's role, from the kept list when there is one (a user it lacks has none).
    QCoro::Task<std::expected<std::optional<NativeSharedRole>, NativeAnyError>> role(QString userId);
    std::optional<QList<NativeSharedMember>> current() const;
    // Fetches started so far.
    int count() const;

private:
    KeptMemberList m_list;
};
