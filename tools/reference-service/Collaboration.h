#pragma once

#include "Answer.h"
#include "Call.h"

#include <QJsonObject>

#include <functional>

class Auth;
class Encryption;
class Live;
class Relay;
class Router;
class ServiceClock;
class Store;

// The shared-script stores: scripts, members and invites, key wraps, snapshots, change logs, rotations,
// identity keys, notices, access requests and the trash. Sealed texts are kept as sent and never read.
// A caller needs a valid session, and a script's member for the calls about that script. Who may change
// the people of a script is checked ("role_not_allowed"), and a script holds at most 50 people, members
// and invites together ("member_limit").
class Collaboration {
public:
    Collaboration(Store& store, const ServiceClock& clock, Auth& auth);

    void addRoutes(Router& router);
    // Where logged changes, snapshots, rotations and member changes are announced.
    void setRelay(Relay* relay) { m_relay = relay; }
    // Where each person's library changes are announced ({"library": "changed"} on the live-update socket).
    void setLive(Live* live) { m_live = live; }
    // Whose encryption is set up: a first identity key needs it.
    void setEncryption(Encryption* encryption) { m_encryption = encryption; }

    // A request to join a script, as the service's own pages would record it.
    Answer addAccessRequest(const QJsonObject& request);
    // Drops the logged rows the stored snapshot covers, as the service does in time after a compaction;
    // asking for rows below them is then refused with "snapshot_required".
    Answer trimLog(const QJsonObject& request);

    // The most rows one page of the change log holds; the page's lastSeq tells a client more follow.
    static constexpr qsizetype ChangesPageRows = 100;

private:
    struct Caller {
        QString userId;
        QString docId;
        QJsonObject doc;
        QJsonObject member;

        QString role() const { return member.value(QStringLiteral("role")).toString(); }
        bool isRoot() const { return role() == QLatin1String("root"); }
        bool managesMembers() const { return isRoot() || role() == QLatin1String("owner"); }
    };
    using UserHandler = std::function<Answer(const Call&, const QStringList&, const QString& userId)>;
    using DocHandler = std::function<Answer(const Call&, const QStringList&, Caller&)>;

    void user(Router& router, const QByteArray& method, const QString& path, UserHandler handler);
    void doc(Router& router, const QByteArray& method, const QString& suffix, DocHandler handler);

    // Tells every member of the script, and `others`, that their library changed: their "Shared with you"
    // lists fetch again.
    void announce(const QString& docId, const QStringList& others = {});

    Answer share(const Call& call, const QString& userId);
    Answer library(const QString& userId);
    Answer notices(const QString& userId);
    Answer markNoticesRead(const Call& call, const QString& userId);
    Answer identityKey(const QString& userId);
    Answer writeIdentityKey(const Call& call, const QString& userId);
    Answer pendingWraps(const QString& userId);
    Answer members(Caller& caller);
    Answer invite(const Call& call, Caller& caller);
    Answer cancelInvite(const Call& call, Caller& caller);
    Answer changeRole(const Call& call, const QString& userId, Caller& caller);
    Answer removeMember(const QString& userId, Caller& caller);
    Answer transferRoot(const Call& call, Caller& caller);
    Answer putWraps(const Call& call, Caller& caller);
    Answer dropMyWrap(const Call& call, Caller& caller);
    Answer snapshot(Caller& caller);
    Answer putSnapshot(const Call& call, Caller& caller);
    Answer changes(const Call& call, Caller& caller);
    Answer postChange(const Call& call, Caller& caller);
    Answer putMeta(const Call& call, Caller& caller);
    Answer rotate(const Call& call, Caller& caller);
    Answer rotations(Caller& caller);
    Answer accessRequests(Caller& caller);
    Answer resolveAccessRequest(const Call& call, const QString& requestId, Caller& caller);
    Answer trash(Caller& caller, bool trashed);
    // Members and pending invites of a script together.
    int people(const QString& docId);

    QString now() const;
    // Invites to the caller's e-mail address become memberships when the invitee first calls.
    // An invitee joins when it first fetches the script's row (alone or in the library); `docId` empty:
    // every script it is invited to. Answers whether it joined any.
    bool claimInvites(const QString& userId, const QString& docId = {});
    void join(const QString& docId, const QString& userId, const QString& role, const QString& reason,
              const QString& actorId);
    void notify(const QString& userId, const QString& kind, const QString& docId, const QString& actorId);
    QJsonObject libraryRow(const QString& docId, const QJsonObject& doc, const QJsonObject& member);
    QJsonObject memberEntry(const QJsonObject& member, const QString& callerId);
    QJsonValue identityOf(const QString& userId);
    // Appends a batch to the script's change log unless its id is logged already; its sequence number.
    qint64 logChange(const QString& docId, QJsonObject& doc, const QString& batchId, const QString& authorId,
                     qint64 generation, const QString& ct, bool* duplicate = nullptr);
    void recordWrap(const QString& docId, const QString& userId, qint64 generation, const QJsonObject& wrap);
    // Whether the member's wrap is of the script's current key generation.
    static bool holdsKey(const QJsonObject& doc, const QJsonObject& member);
    int keyHolders(const QString& docId, const QJsonObject& doc);
    // A replaced identity key opens none of the user's wraps: each script waits for a new one.
    void waitAfterKeyChange(const QString& userId);

    Store& m_store;
    const ServiceClock& m_clock;
    Auth& m_auth;
    Relay* m_relay = nullptr;
    Live* m_live = nullptr;
    Encryption* m_encryption = nullptr;
};
