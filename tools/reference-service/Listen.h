#pragma once

#include "Answer.h"
#include "Call.h"

#include <QHash>
#include <QSet>
#include <QString>

class Auth;
class Router;

// Listen and the account's Listen-and-Analysis switch. Studio voices are espeak-ng voices; a chunk is
// spoken line by line (0.3 s apart), encoded as MP3 with LAME and answered inline with the real segment
// times. Each performed chunk costs its characters from the user's monthly allowance; a chunk that no
// longer fits is refused with a message that says the month's listening is used. State is in memory.
class Listen {
public:
    static constexpr qint64 defaultAllowance = 100'000;

    explicit Listen(Auth& auth);

    void addRoutes(Router& router);
    // Test control: {"userId", "remaining"?, "enabled"?, "offSharedDocument"?}.
    Answer control(const Call& call);
    // Whether the test marked the shared script as one whose owner turned Listen and Analysis off.
    bool isOffShared(const QString& documentId) const { return m_offShared.contains(documentId); }

private:
    struct Account {
        qint64 included = defaultAllowance;
        qint64 used = 0;
        bool enabled = true;
    };

    Answer voices(const QString& userId);
    Answer chunk(const Call& call, const QString& userId);
    Answer setting(const QString& userId);
    Answer setSetting(const Call& call, const QString& userId);

    Auth& m_auth;
    QHash<QString, Account> m_accounts;
    QSet<QString> m_offShared;
};
