#pragma once

#include "Answer.h"
#include "Call.h"

#include <QJsonArray>

#include <optional>
#include <vector>

class Auth;
class Collaboration;
class Documents;
class Encryption;
class Live;
class Router;
class ServiceClock;

// A scripted fault for the next `count` requests that match its method and path.
struct Fault {
    QByteArray method; // empty: any
    QByteArray path;   // as received (percent-encoded); a trailing "*" matches any rest
    int count = 1;
    std::optional<int> status; // answer this instead of running the request
    QList<QPair<QByteArray, QByteArray>> headers;
    bool replacesBody = false;
    QByteArray body;
    int delayMs = 0;
    std::optional<int> cutBodyAt; // a whole answer whose body holds only its first bytes
    std::optional<int> dropAfter; // declare the whole body, send its first bytes, then close
    bool closeSocket = false;     // close the connection without answering
    bool hold = false;            // keep the request unanswered until the test releases it
    QString damageMember;         // a JSON answer whose string members of this name read altered

    bool matches(const Call& call) const;
    // The answer's body with every string member named `damageMember` changed at its first character, as
    // damaged storage would give it back; other bodies as they are.
    QByteArray damaged(const QByteArray& body) const;
    // Whether the request reaches the service at all.
    bool replacesAnswer() const { return status.has_value() || closeSocket || hold; }
};

// The test-control endpoint under "/__control/": scripted faults, the request log, the clock, the timing of
// device codes, access requests that would come from the service's own pages, an encryption account's state, and the
// plaintext scripts and folders older clients left (seeded, and altered as damage would alter them).
class Control {
public:
    Control(ServiceClock& clock, Auth& auth, Collaboration& collaboration, Encryption& encryption, Documents& documents,
            Live& live);

    void addRoutes(Router& router);

    // The first scripted fault that matches the call, used up by one; none when nothing matches.
    std::optional<Fault> takeFault(const Call& call);
    void log(const Call& call);

private:
    Answer addFault(const Call& call);

    ServiceClock& m_clock;
    Auth& m_auth;
    Collaboration& m_collaboration;
    Encryption& m_encryption;
    Documents& m_documents;
    Live& m_live;
    std::vector<Fault> m_faults;
    QJsonArray m_log;
};
