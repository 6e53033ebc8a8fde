/*
 * Feeds the attribution code with people and answers chosen by the test. publish() replaces the
 * member list and signals it; the source's coroutines wait for nothing, record each question and
 * return what the test put in the public fields. Those fields have to be set before the question
 * comes, since an answer is taken from them at that moment.
 */
#pragma once

// A session with a member list the test sets, and an engine stand-in whose answers the test queues.

#include "service/NativeSharedMember.h"
#include "shared_adapters/presence/NativePresenceSession.h"
#include "shared_authorship/NativeAttributionSource.h"

#include <QList>
#include <QString>

#include <deque>

namespace {

class TestPresence final : public NativePresenceSession {
public:
    QString userId() const override { return QStringLiteral("me"); }
    QList<NativeSharedMember> members() const override { return m_members; }
    QList<NativeRosterPeer> peers() const override { return {}; }
    void updatePresence(const NativePresence&) override {}

    void publish(QList<NativeSharedMember> members)
    {
        // Stored before the signal, so a slot that calls members() already sees the new list.
        m_members = std::move(members);
        Q_EMIT stateChanged();
    }

private:
    QList<NativeSharedMember> m_members;
};

// Answers at once with what it was given; counts the questions.
class TestSource final : public NativeAttributionSource {
public:
    QCoro::Task<QList<std::optional<QString>>> lastAuthors(qint64 elementId) override
    {
        askedLines.append(elementId);
        co_return line;
    }
    QCoro::Task<QList<NativeAuthorShare>> authorShares(QList<qint64> elementIds) override
    {
        askedShares.append(elementIds);
        co_return shares;
    }
    QCoro::Task<NativeChangesSince> changesSinceOpened() override
    {
        ++askedChanges;
        // With nothing queued the answer is NotYet. A queued answer is used once: with one in the
        // queue, the first call returns it and the second returns NotYet.
        NativeChangesSince answer{NativeChangesSince::NotYet{}};
        if (!since.empty()) {
            answer = since.front();
            since.pop_front();
        }
        co_return answer;
    }

    QCoro::Task<QHash<qint64, QList<NativeAuthorRun>>> authorRuns(QList<NativeLineText> lines) override
    {
        askedRuns.append(lines);
        QHash<qint64, QList<NativeAuthorRun>> answer;
        for (const NativeLineText& l : lines) {
            // A line with no runs set is left out of the answer rather than given an empty list.
            if (const auto found = runs.constFind(l.id); found != runs.cend())
                answer.insert(l.id, *found);
        }
        co_return answer;
    }

    QHash<qint64, QList<NativeAuthorRun>> runs;
    QList<QList<NativeLineText>> askedRuns;
    QList<std::optional<QString>> line;
    QList<NativeAuthorShare> shares;
    std::deque<NativeChangesSince> since;
    QList<qint64> askedLines;
    QList<QList<qint64>> askedShares;
    int askedChanges = 0;
};

// Each source file that includes this header gets its own copy, whether it calls it or not, hence
// the attribute.
[[maybe_unused]] NativeSharedMember joined(const QString& userId, const QString& name = QString(),
                                           const QString& email = QString())
{
    NativeJoinedMember member;
    member.userId = userId;
    // Only a null string brings the default, so an empty but non-null name is kept as it is.
    member.name = name.isNull() ? userId : name;
    member.email = email.isNull() ? userId + QStringLiteral("@example.com") : email;
    return NativeSharedMember{member};
}

[[maybe_unused]] NativeSharedMember invited(const QString& email)
{
    return NativeSharedMember{NativePendingInvite{email}};
}

} // namespace
