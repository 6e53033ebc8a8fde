/*
 * Seals a batch under one fixed key, author, document and generation, then opens it through
 * SharedEnvelopes::openChange with one thing altered per case. A case expects either the original
 * bytes or a particular reason for refusal, with its message where one is given.
 */
#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/shared/SharedEnvelopes.h"

#include <gtest/gtest.h>

namespace {

using Reason = E2EEError::Reason;

const QString Author = QStringLiteral("user-bo");
const QString Document = QStringLiteral("doc-1");

// The key id is the same for every fill and only the key bytes differ, so a key made with 'z'
// matches by id and fails only at authentication.
E2EEKey rowKey(char fill = 'k')
{
    return *E2EEKey::make(QByteArray(16, 'i'), QByteArray(32, fill));
}

// Generation 3 is fixed here, so a case that opens with another number disagrees with what was
// sealed.
QByteArray sealed(E2EEEnvelopeKind kind, const QByteArray& plain, bool pad = true)
{
    const E2EEContext context{kind, Author, Document, 3, std::nullopt, std::nullopt};
    return *E2EEEnvelope::seal(plain, rowKey(), context, false, pad);
}

TEST(RowOpening, ARowOpensOnlyAsTheSharedChangeItsAuthorSealedUnderItsGeneration)
{
    // A batch far beyond the small plaintexts' limit still opens: only its envelope is bounded.
    const QByteArray batch(200'000, 'c');
    const QByteArray row = sealed(E2EEEnvelopeKind::sharedChange, batch);
    struct Case {
        const char* name;
        QByteArray envelope;
        E2EEKey key;
        QString author;
        qint64 generation;
        std::optional<Reason> reason;
        QString message;
    };
    // Generation 0 is refused as a bad context, while 4 is a valid number and fails only at
    // authentication. The oversized case is filler bytes, so its message is what shows that size
    // was the ground for refusal.
    const QList<Case> cases{
        {"the row as sealed", row, rowKey(), Author, 3, std::nullopt, {}},
        {"generation 0", row, rowKey(), Author, 0, Reason::context,
         QStringLiteral("A shared script's key generation is a whole number, one or more.")},
        {"one byte past the largest envelope", QByteArray(12'566'577, 'x'), rowKey(), Author, 3, Reason::malformed,
         QStringLiteral("The envelope is larger than any shared script's envelope can be.")},
        {"a snapshot envelope", sealed(E2EEEnvelopeKind::sharedSnapshot, batch), rowKey(), Author, 3, Reason::kind,
         QStringLiteral("Expected a shared-change envelope, but this one holds shared-snapshot.")},
        {"an envelope without padding", sealed(E2EEEnvelopeKind::sharedChange, batch, false), rowKey(), Author, 3,
         Reason::flags, QStringLiteral("A shared script's envelope is padded and not compressed.")},
        {"another author", row, rowKey(), QStringLiteral("user-ann"), 3, Reason::authentication, {}},
        {"another generation", row, rowKey(), Author, 4, Reason::authentication, {}},
        {"another key of the same id", row, rowKey('z'), Author, 3, Reason::authentication, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);

        const auto opened = SharedEnvelopes::openChange(c.envelope, c.key, c.author, Document, c.generation);

        if (!c.reason) {
            ASSERT_TRUE(opened.has_value());
            EXPECT_EQ(*opened, batch);
            continue;
        }
        // Asserted, not expected, because error() may not be called on a result that holds a
        // value.
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().reason, *c.reason);
        // An empty message in a case means the wording is left unchecked.
        if (!c.message.isEmpty())
            EXPECT_EQ(opened.error().message, c.message);
    }
}

} // namespace
