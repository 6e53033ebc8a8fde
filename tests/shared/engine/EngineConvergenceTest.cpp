#include "EngineLogSupport.h"
#include "EngineTestSupport.h"

#include "support/FaultySharedStore.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// One change log that every member posts to; each member reaches it through a transport of its own, which
// posts as that member. A batch id posted again is answered with its first number.
class Relay {
public:
    class Member final : public NativeSharedTransport {
    public:
        Member(Relay& relay, QString userId) : m_relay(relay), m_userId(std::move(userId)) {}

        Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString) const override
        {
            std::lock_guard lock(m_relay.m_lock);
            co_return std::optional<NativeSharedSnapshotRow>(m_relay.m_snapshot);
        }
        Task<NativeSharedChangesPage> changes(QString, qint64 after) const override
        {
            std::lock_guard lock(m_relay.m_lock);
            NativeSharedChangesPage page;
            page.lastSeq = m_relay.m_rows.size();
            page.snapshotRevision = 1;
            for (qsizetype n = after; n < m_relay.m_rows.size() && page.changes.size() < 50; ++n)
                page.changes.append(m_relay.m_rows[n]);
            co_return page;
        }
        Task<NativePostedChange> postChange(QString, NativeSharedChangeUpload upload) const override
        {
            std::lock_guard lock(m_relay.m_lock);
            if (const auto seq = m_relay.m_batches.value(upload.batchId))
                co_return NativePostedChange{seq, true};
            const qint64 seq = m_relay.m_rows.size() + 1;
            m_relay.m_rows.append({seq, m_userId, upload.generation, upload.ct});
            m_relay.m_batches.insert(upload.batchId, seq);
            co_return NativePostedChange{seq, false};
        }
        Task<void> putSnapshot(QString, NativeSharedSnapshotUpload) const override
        {
            co_return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
        }
        Task<void> rotate(QString, NativeRotationUpload) const override
        {
            co_return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
        }

    private:
        Relay& m_relay;
        QString m_userId;
    };

    explicit Relay(NativeSharedSnapshotRow snapshot) : m_snapshot(std::move(snapshot)) {}

    QList<NativeSharedChangeRow> rows() const
    {
        std::lock_guard lock(m_lock);
        return m_rows;
    }

private:
    mutable std::mutex m_lock;
    NativeSharedSnapshotRow m_snapshot;
    QList<NativeSharedChangeRow> m_rows;
    QHash<QString, qint64> m_batches;
};

// One member's computer: its store outlives its engines, so a restart opens from what was saved.
struct Member {
    QString userId;
    std::shared_ptr<FaultySharedStore> store = std::make_shared<FaultySharedStore>();
    EngineParts parts;
    std::shared_ptr<NativeSharedDocumentEngine> engine;

    void start(Relay& relay)
    {
        NativeSharedEngineOptions options = parts.options(ScriptId);
        options.userId = userId;
        options.transport = std::make_shared<Relay::Member>(relay, userId);
        options.store = store;
        engine = NativeSharedDocumentEngine::make(options);
        ASSERT_TRUE(QCoro::waitFor(engine->open()));
    }

    QList<ScreenplayElement> shown() const
    {
        QList<ScreenplayElement> lines;
        for (const auto& visible : QCoro::waitFor(engine->visibleElements()))
            lines.append(visible.element);
        return lines;
    }
};

// Members edit at random while rows reach them pushed out of order, twice, or not at all (pulls find the
// missing ones), and restart now and then. Once everything is sent and pulled, all hold one script.
TEST(EngineConvergence, MembersEditingAtOnceEndWithOneScript)
{
    StartingScript start;
    for (const quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        Relay relay(start.snapshotRow());
        const int count = 2 + int(seed % 3);
        std::vector<Member> members(count);
        for (int n = 0; n < count; ++n) {
            members[n].userId = QStringLiteral("user-%1").arg(n + 1);
            members[n].start(relay);
        }
        qint64 nextId = 2'000'000'001;

        for (int step = 0; step < 40; ++step) {
            Member& member = members[random.bounded(count)];
            const int action = random.bounded(10);
            if (action < 6) {
                const auto before = member.shown();
                auto after = before;
                const qsizetype at = random.bounded(int(after.size()));
                if (action < 4 || after.size() < 2)
                    after[at].setText(after[at].text() + QChar(u'a' + random.bounded(26)));
                else if (action == 4)
                    after.insert(at, ScreenplayElement(nextId++, QStringLiteral("action"), QStringLiteral("new")));
                else
                    after.removeAt(at);
                auto editing = member.engine->edit(
                    {NativeSharedEdit::Elements{before, after, QCoro::waitFor(member.engine->heads()), std::nullopt, false}});
                ASSERT_TRUE(QCoro::waitFor(std::move(editing)).has_value());
            } else if (action < 8) {
                QCoro::waitFor(member.engine->flush());
            } else if (action == 8) {
                // Some rows pushed in any order, some twice; the rest wait for a pull.
                QList<NativeSharedChangeRow> rows = relay.rows();
                for (int pushes = random.bounded(4); pushes > 0 && !rows.isEmpty(); --pushes)
                    QCoro::waitFor(member.engine->receive(rows[random.bounded(int(rows.size()))]));
            } else if (random.bounded(3) == 0) {
                QCoro::waitFor(member.engine->close());
                member.start(relay);
            } else {
                QCoro::waitFor(member.engine->pull());
            }
        }

        for (int round = 0; round < 3; ++round) {
            for (Member& member : members) {
                QCoro::waitFor(member.engine->flush());
                QCoro::waitFor(member.engine->pull());
            }
        }
        const qint64 logged = relay.rows().size();
        const AutomergeHeads heads = QCoro::waitFor(members[0].engine->heads());
        const auto lines = members[0].shown();
        const auto model = QCoro::waitFor(members[0].engine->opened());
        ASSERT_TRUE(model && *model);
        EXPECT_GE(logged, 3) << "the members' work went through the log";
        EXPECT_NE(lines, QList<ScreenplayElement>{ScreenplayElement(1'000'000'001, QStringLiteral("action"),
                                                                     QStringLiteral("It begins."))});
        for (Member& member : members) {
            EXPECT_EQ(member.engine->lastSeq(), logged) << member.userId.toStdString();
            EXPECT_FALSE(member.engine->holdsUnsent()) << member.userId.toStdString();
            EXPECT_EQ(QCoro::waitFor(member.engine->heads()), heads) << member.userId.toStdString();
            EXPECT_EQ(member.shown(), lines) << member.userId.toStdString();
            const auto opened = QCoro::waitFor(member.engine->opened());
            ASSERT_TRUE(opened && *opened);
            EXPECT_EQ((*opened)->model.elements, (*model)->model.elements) << member.userId.toStdString();
        }
    }
}

} // namespace
