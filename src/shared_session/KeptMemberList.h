#pragma once

#include "errors/NativeAnyError.h"
#include "service/NativeCollaborationEnums.h"
#include "service/NativeSharedMember.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class NativeCollaborationAPI;
class NativeKeyDirectory;

// A shared script's member list as the service last gave it, and its one fetch at a time: callers that come
// while a fetch runs wait for it and get its answer. A fetch takes a token, calls the members call and shows
// the other joined members' listed keys to the key directory; a list whose keys could not be shown is not
// kept. Safe from any thread that runs an event loop; its owner keeps it alive while a call runs.
class KeptMemberList {
public:
    using Members = std::expected<QList<NativeSharedMember>, NativeAnyError>;
    using TokenSource = std::function<QCoro::Task<std::expected<QString, NativeAnyError>>()>;
    // Where a caller that waited for another's fetch goes on: on the thread that ended it, or its own.
    enum class Resume {
        whereFetchEnds,
        onOwnThread
    };

    KeptMemberList(QString documentId, QString userId, std::shared_ptr<const NativeCollaborationAPI> api,
                   TokenSource token, std::shared_ptr<NativeKeyDirectory> directory, Resume resume);

    const QString& documentId() const { return m_documentId; }

    // Fetches now, joining a fetch that runs.
    QCoro::Task<Members> refresh();
    // A list fetched after this call: a fetch that runs may have been answered before the change the caller
    // heard of, so that one is waited out and the next is taken (joined with any caller of the same wish).
    QCoro::Task<Members> refreshAfterChange();
    // A joined member's role, from the kept list when there is one, else through refresh (which the owner
    // gives, holding itself); none for a user the list lacks.
    QCoro::Task<std::expected<std::optional<NativeSharedRole>, NativeAnyError>>
    role(QString userId, std::function<QCoro::Task<Members>()> refresh);
    std::optional<QList<NativeSharedMember>> current() const;
    // A stamp for an answer whose request goes out now: keep(members, stamp) then yields to any fetch that
    // started after it, and a fetch that started before it no longer replaces what it kept.
    quint64 mark();
    // Keeps another call's answer (none: as of now). False when the answer does not stand alone: a request
    // stamped after it went out, answered or not, and the service may have answered that one before or after
    // this; only a fetch sent now tells which list is the newer.
    bool keep(QList<NativeSharedMember> members, std::optional<quint64> stamp = std::nullopt);
    // Tells the key directory every other joined member's listed key; the first failure stops it.
    QCoro::Task<std::expected<void, NativeAnyError>> see(QList<NativeSharedMember> members);
    // Fetches started so far.
    int count() const;

private:
    struct Flight;

    QCoro::Task<Members> fetch();

    const QString m_documentId;
    const QString m_userId;
    const std::shared_ptr<const NativeCollaborationAPI> m_api;
    const TokenSource m_token;
    const std::shared_ptr<NativeKeyDirectory> m_directory;
    const Resume m_resume;
    mutable std::mutex m_lock;
    std::optional<QList<NativeSharedMember>> m_current;
    // Requests are stamped as they go out; the kept list is the answer with the highest stamp.
    quint64 m_stamp = 0;
    quint64 m_currentStamp = 0;
    std::shared_ptr<Flight> m_inFlight;
    int m_count = 0;
};
