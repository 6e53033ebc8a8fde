/*
 * Computes the safety code of two parties on the global thread pool and shares the result among
 * callers through a map of futures. code() finds or starts a computation under the mutex, then
 * waits with the mutex released. Successful results stay until clear(), while failed ones are
 * removed so they can be retried.
 */
#include "shared_keys/NativeSafetyCodeCache.h"

#include "crypto/E2EEBytes.h"
#include "platform/Async.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>

NativeSafetyCodeCache::NativeSafetyCodeCache(Compute compute)
    : m_compute(compute ? std::move(compute)
                        : Compute([](const E2EESafetyCode::Party& a, const E2EESafetyCode::Party& b) {
                              return E2EESafetyCode::code(a, b);
                          }))
{}

// The two texts are sorted before joining, so (amy, bob) and (bob, amy) share one entry. A changed
// key id or public key gives a new entry.
QString NativeSafetyCodeCache::cacheKey(const Party& first, const Party& second)
{
    const QChar nul(u'\0');
    const auto text = [&](const Party& party) -> QString {
        return party.userId + nul + party.keyId + nul + E2EEBytes::base64URL(party.publicKey);
    };
    QString a = text(first);
    QString b = text(second);
    if (b < a)
        std::swap(a, b);
    return a + QLatin1Char('\n') + b;
}

QCoro::Task<NativeSafetyCodeCache::Code> NativeSafetyCodeCache::code(Party first, Party second)
{
    const QString key = cacheKey(first, second);
    QFuture<Code> future;
    quint64 number = 0;
    bool started = false;
    {
        // Lookup and insert share one lock, otherwise two callers could both miss and compute the
        // same pair twice.
        QMutexLocker locker(&m_mutex);
        const auto found = m_codes.constFind(key);
        if (found != m_codes.cend()) {
            future = found->future;
            number = found->number;
        } else {
            // The computation belongs to no caller: it runs on the pool with copies of what it needs.
            auto promise = std::make_shared<QPromise<Code>>();
            future = promise->future();
            promise->start();
            number = ++m_started;
            started = true;
            m_codes.insert(key, Running{number, future});
            QThreadPool::globalInstance()->start([promise, compute = m_compute,
                                                  a = E2EESafetyCode::Party{first.userId, first.publicKey},
                                                  b = E2EESafetyCode::Party{second.userId, second.publicKey}] {
                promise->addResult(compute(a, b));
                promise->finish();
            });
        }
    }
    const QFuture<Code> waited = future;
    Code result = co_await waited;
    if (!result && started) {
        // A failed computation leaves nothing behind; the next request starts afresh.
        QMutexLocker locker(&m_mutex);
        // The number guards a newer entry: if clear() ran and computation 2 replaced failed
        // computation 1, the numbers differ and entry 2 stays.
        const auto found = m_codes.constFind(key);
        if (found != m_codes.cend() && found->number == number)
            m_codes.erase(found);
    }
    co_return result;
}

void NativeSafetyCodeCache::clear()
{
    // Callers already waiting hold their own future and still get their answer.
    QMutexLocker locker(&m_mutex);
    m_codes.clear();
}

QStringList NativeSafetyCodeCache::rows(const QString& code)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList groups = code.split(whitespace, Qt::SkipEmptyParts);
    QStringList rows;
    // Ten groups give rows of 4, 4 and 2, since mid() stops at the end of the list.
    for (qsizetype i = 0; i < groups.size(); i += 4)
        rows.append(groups.mid(i, 4).join(QLatin1Char(' ')));
    return rows;
}
