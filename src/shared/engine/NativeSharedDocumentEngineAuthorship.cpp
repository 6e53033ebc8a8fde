// Who wrote which lines, and which scenes others changed since the script was last open here.

#include "shared/engine/NativeSharedDocumentEngine.h"

#include "automerge/AutomergeHost.h"
#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeAttributionIndex.h"
#include "shared/model/SharedText.h"

#include <QCoro/QCoroFuture>

#include <QPromise>
#include <QThread>

namespace {

// The scenes changed between the heads, read in a copy of the document made on a thread of its own so
// that a long history walk never holds up the engine.
QFuture<QList<NativeSceneChange>> changesInBackground(QByteArray saved, AutomergeHeads since, AutomergeHeads until,
                                                      QHash<QString, QString> authors)
{
    auto promise = std::make_shared<QPromise<QList<NativeSceneChange>>>();
    QFuture<QList<NativeSceneChange>> future = promise->future();
    promise->start();
    QThread* worker = QThread::create([promise, saved = std::move(saved), since, until, authors = std::move(authors)] {
        QList<NativeSceneChange> changes;
        if (auto host = AutomergeHost::forThisThread()) {
            if (auto copy = AutomergeDocument::load(*host, saved)) {
                changes = NativeAttribution::changesSince(*copy, since, until, [&](const QString& actor) {
                    const auto user = authors.constFind(actor);
                    return user == authors.cend() ? std::nullopt : std::optional<QString>(*user);
                });
            }
        }
        // Nobody waits for this thread: its engine goes before the answer does.
        AutomergeHost::releaseThisThread();
        promise->addResult(changes);
        promise->finish();
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::LowPriority);
    return future;
}

} // namespace

NativeAttributionIndex& NativeSharedDocumentEngine::attributionIndex()
{
    if (!attribution) {
        const auto claims = NativeAttribution::claims(*doc, evidence.entries);
        attribution = std::make_shared<NativeAttributionIndex>(NativeAttribution::authors(claims));
        attributionClaimsVersion = evidence.version;
    } else if (attributionClaimsVersion != evidence.version) {
        attribution->setClaims(NativeAttribution::claims(*doc, evidence.entries));
        attributionClaimsVersion = evidence.version;
    }
    return *attribution;
}

QCoro::Task<QHash<qint64, QList<NativeAuthorRun>>> NativeSharedDocumentEngine::authorRuns(QList<NativeLineText> asked)
{
    using Answer = QHash<qint64, QList<NativeAuthorRun>>;
    // The parameter is captured by reference: it outlives the hop in this frame, and GCC frees a
    // coroutine parameter copied into a lambda twice.
    co_return co_await onEngine<Answer>([this, &asked]() -> QCoro::Task<Answer> {
        Answer runs;
        if (!readable || !doc)
            co_return runs;
        NativeAttributionIndex& index = attributionIndex();
        QList<qint64> ids;
        for (const NativeLineText& line : asked)
            ids.append(line.id);
        index.prefetch(*doc, ids);
        for (const NativeLineText& line : asked) {
            // Text typed here and not yet in the document has no writer to show.
            const auto* entry = index.read(*doc, line.id);
            if (!entry || !sameUnits(entry->body, line.text))
                continue;
            runs.insert(line.id, index.runs(*doc, line.id));
        }
        co_return runs;
    });
}

QCoro::Task<QList<NativeAuthorShare>> NativeSharedDocumentEngine::authorShares(QList<qint64> ids)
{
    using Answer = QList<NativeAuthorShare>;
    co_return co_await onEngine<Answer>([this, &ids]() -> QCoro::Task<Answer> {
        Answer shares;
        if (readable && doc)
            shares = attributionIndex().shares(*doc, ids);
        co_return shares;
    });
}

QCoro::Task<QList<std::optional<QString>>> NativeSharedDocumentEngine::lastAuthors(qint64 elementId)
{
    using Answer = QList<std::optional<QString>>;
    co_return co_await onEngine<Answer>([this, elementId]() -> QCoro::Task<Answer> {
        Answer authors;
        if (readable && doc)
            authors = attributionIndex().lastAuthors(*doc, elementId);
        co_return authors;
    });
}

QCoro::Task<NativeChangesSince> NativeSharedDocumentEngine::changesSinceOpened()
{
    // Answers are built in locals and returned by name: GCC mishandles temporaries made in a co_return.
    co_return co_await onEngine<NativeChangesSince>([this]() -> QCoro::Task<NativeChangesSince> {
        NativeChangesSince answer{NativeChangesSince::NotYet{}};
        if (changesRead) {
            answer.value = *changesRead;
            co_return answer;
        }
        if (!readable || opening || !openedAt || !doc)
            co_return answer;
        if (!seenBefore) {
            answer.value = NativeChangesSince::FirstOpening{};
            co_return answer;
        }
        if (changesReading) {
            // Callers during one computation share it; the one that started it stores the answer.
            const QFuture<QList<NativeSceneChange>> running = *changesReading;
            QList<NativeSceneChange> changes = co_await running;
            answer.value = changes;
            co_return answer;
        }
        QHash<QString, QString> authors;
        for (const NativeActorClaim& claim : NativeAttribution::claims(*doc, evidence.entries)) {
            if (claim.verified && !authors.contains(claim.actor))
                authors.insert(claim.actor, claim.userId);
        }
        auto saved = doc->save();
        if (!saved) {
            answer.value = QList<NativeSceneChange>();
            co_return answer;
        }
        const QFuture<QList<NativeSceneChange>> running = changesInBackground(*saved, *seenBefore, *openedAt, authors);
        changesReading = running;
        QList<NativeSceneChange> changes = co_await running;
        changesRead = changes;
        changesReading.reset();
        answer.value = changes;
        co_return answer;
    });
}
