/*
 * Builds shared sessions from test parts and checks what they hold before they have begun. The
 * parts helper makes a session from a library row, a user name and a connector flag, and keeps the
 * clock, store, log and key ring it used, so a test can compare both ends. The tests cover whether
 * a relay is made, the starting state, the options for the engine, the wiring of the key ring, and
 * two text forms: log names and the row signature. No test here starts a session, so work begun by
 * the constructor or a lost field of the row shows up directly.
 */
#include "SessionTestSupport.h"

#include "shared/engine/NativeSharedDocumentEngine.h"
#include "shared/engine/NativeSharedEngineOptions.h"
#include "shared_relay/NativeRelayToEngine.h"
#include "shared_session/SessionShared.h"

#include <gtest/gtest.h>

namespace {

// A relay needs both an id of the right form and a connector. The form is a lower-case UUID, bare
// or after the prefix, with nothing behind it; the bridge is present exactly when the relay is.
TEST(SessionConstruction, TheRelayAndItsBridgeComeOnlyForAServiceIdWithAConnector)
{
    // The UUID holds letters as well as digits, so toUpper() below gives a different id.
    const QString uuid = QStringLiteral("5e1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b");
    const struct {
        const char* name;
        QString id;
        bool connector;
        bool relay;
    } cases[] = {
        {"prefixed lower-case UUID", QStringLiteral("quirewell-") + uuid, true, true},
        {"lower-case UUID", uuid, true, true},
        {"upper-case UUID", uuid.toUpper(), true, false},
        {"prefixed upper-case UUID", QStringLiteral("quirewell-") + uuid.toUpper(), true, false},
        {"prefix and no UUID", QStringLiteral("quirewell-doc-1"), true, false},
        {"UUID with more after it", uuid + QStringLiteral("0"), true, false},
        {"other id", QStringLiteral("doc-1"), true, false},
        {"no connector", uuid, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionParts parts;
        const auto session = parts.make(sharedRow(c.id), QStringLiteral("ada"), c.connector);
        // The id check knows nothing of the connector. In the last case c.relay and c.connector
        // are both false, so the expectation is true: the id could have a relay, and only the
        // missing connector leaves the session without one.
        EXPECT_EQ(NativeSharedSession::isRelayCapable(c.id), c.relay || !c.connector);
        EXPECT_EQ(session->relay() != nullptr, c.relay);
        EXPECT_EQ(session->bridge() != nullptr, c.relay);
        if (session->relay()) {
            // Made, not started: the constructor connects nothing.
            EXPECT_EQ(session->relay()->state(), NativeRelayState::offline());
            EXPECT_EQ(session->relay()->attempts(), 0);
        }
        EXPECT_EQ(session->documentId(), c.id);
    }
}

TEST(SessionConstruction, TheStateStartsFromTheRowAndNothingRuns)
{
    // Generation, role, access and the rotation flag differ from what sharedRow() gives by default
    // (1, editor, edit, false), so a session that ignored the row would be caught.
    NativeSharedLibraryRow row = sharedRow(QStringLiteral("doc-1"), NativeSharedAccess::Read);
    row.role = NativeSharedRole::owner;
    row.listenAndAnalysisAllowed = false;
    row.rotationRequired = true;
    row.generation = 3;
    SessionParts parts;
    const auto session = parts.make(row, QStringLiteral("ada"));

    // The id doc-1 gets no relay at all, yet the state still reports the relay as offline instead
    // of leaving the value out.
    NativeSharedSessionState expected;
    expected.status = NativeSharedSyncStatus::opening;
    expected.durable = true;
    expected.holdsUnsent = false;
    expected.access = NativeSharedAccess::Read;
    expected.role = NativeSharedRole::owner;
    expected.listenAndAnalysisAllowed = false;
    expected.relay = NativeRelayState::offline();
    EXPECT_EQ(session->state(), expected);
    EXPECT_FALSE(session->stopped());
    EXPECT_FALSE(session->isClosed());
    EXPECT_TRUE(session->rowAsksRotation());
    // The fields are generation, role, access, deletion time and rotation flag. Nothing is deleted
    // here, so the fourth is empty and two bars stand together.
    EXPECT_EQ(session->rowSignature(), QStringLiteral("3|owner|read||true"));
    EXPECT_EQ(session->presence(), nullptr);
    EXPECT_FALSE(session->engine()->isReadable());
    // The manual clock counts the timers waiting on it; none may be set before the session begins.
    EXPECT_EQ(parts.clock->pendingCount(), 0);
    EXPECT_TRUE(session->shared()->heldIdentity());
    // The engine's access callback, tested below, goes through this shared record, so it has to be
    // filled by the time construction ends.
    EXPECT_EQ(session->shared()->session(), session);
    EXPECT_EQ(session->shared()->engine(), session->engine());
    EXPECT_EQ(session->shared()->keyring(), session->keyring());
}

TEST(SessionConstruction, TheEngineGetsTheSessionsOptions)
{
    SessionParts parts;
    const auto session =
        parts.make(sharedRow(QStringLiteral("doc-1"), NativeSharedAccess::Read), QStringLiteral("ada"));
    const NativeSharedEngineOptions& options = session->engineOptions();

    EXPECT_EQ(options.documentId, QStringLiteral("doc-1"));
    EXPECT_EQ(options.userId, QStringLiteral("ada"));
    EXPECT_EQ(options.uploadDelay, 0.3);
    EXPECT_EQ(options.recordSaveDelay, 2.0);
    EXPECT_EQ(options.compaction, (NativeCompactionPolicy{500, 4'194'304}));
    EXPECT_FALSE(options.actor.has_value());
    // The engine must work on the very objects the session was given. With a second clock or
    // store, advancing the test's clock or looking in its store would show nothing of the engine.
    EXPECT_EQ(options.keyring, parts.keyring);
    EXPECT_EQ(options.store, parts.store);
    EXPECT_EQ(options.clock, parts.clock);

    // Access is asked afresh: the row's, then whatever the session's shared record holds.
    EXPECT_EQ(options.access(), NativeSharedAccess::Read);
    // Only the shared record changes here, not the row or the options, so the new answer shows
    // that the callback reads it at the time of the call.
    session->shared()->setCurrentAccess(NativeSharedAccess::Edit);
    EXPECT_EQ(options.access(), NativeSharedAccess::Edit);

    // Problems go to the support log under their names, numbers left out.
    options.log(NativeSharedProblem::batchSkipped(7, 2));
    options.log(NativeSharedProblem{NativeSharedProblem::Kind::tooLargeChangeStuck});
    QList<QString> names;
    for (const auto& entry : parts.log->entries())
        names.append(entry.errorName);
    EXPECT_EQ(names,
              (QList<QString>{QStringLiteral("shared_engine.batch_skipped"),
                              QStringLiteral("shared_engine.too_large_change_stuck")}));
}

TEST(SessionConstruction, EngineProblemsAreLoggedUnderTheirWords)
{
    using Kind = NativeSharedProblem::Kind;
    // The logged word of each kind is fixed here, so renaming a kind in C++ cannot quietly change
    // the log. Nothing ties the table to the enum: a new kind needs its own row.
    const std::pair<Kind, const char*> cases[] = {
        {Kind::batchSkipped, "batch_skipped"},
        {Kind::settleFailed, "settle_failed"},
        {Kind::collisionSearchFailed, "collision_search_failed"},
        {Kind::batchConflict, "batch_conflict"},
        {Kind::changeTooLarge, "change_too_large"},
        {Kind::snapshotTooLarge, "snapshot_too_large"},
        {Kind::snapshotSelfCheckFailed, "snapshot_self_check_failed"},
        {Kind::snapshotRepaired, "snapshot_repaired"},
        {Kind::outboxEntryUnopenable, "outbox_entry_unopenable"},
        {Kind::uploadFailed, "upload_failed"},
        {Kind::tooLargeChangeStuck, "too_large_change_stuck"},
        {Kind::compactionFailed, "compaction_failed"},
        {Kind::batchRefused, "batch_refused"},
        {Kind::editFailed, "edit_failed"},
        {Kind::rotationFailed, "rotation_failed"},
        {Kind::libraryRecovered, "library_recovered"},
        {Kind::libraryFailed, "library_failed"},
    };
    // The numbers 3 and 9 go in with each kind and must not show up: batchSkipped gives
    // shared_engine.batch_skipped and nothing more.
    for (const auto& [kind, word] : cases)
        EXPECT_EQ(NativeSharedSession::logName(NativeSharedProblem{kind, 3, 9}),
                  QStringLiteral("shared_engine.") + QLatin1String(word));
}

TEST(SessionConstruction, TheKeyRingIsWiredFromTheRowAndTheIdentity)
{
    const NativeSharedLibraryRow row = sharedRow(QStringLiteral("doc-1"));
    SessionParts parts;
    const auto session = parts.make(row, QStringLiteral("ada"));

    ASSERT_TRUE(parts.wiring);
    EXPECT_EQ(parts.wiring->documentId, QStringLiteral("doc-1"));
    EXPECT_EQ(parts.wiring->userId, QStringLiteral("ada"));
    EXPECT_EQ(parts.wiring->firstRow, row);
    EXPECT_EQ(parts.wiring->store, parts.store);
    EXPECT_EQ(session->keyring(), parts.keyring);

    // identityOf() has to give the same pair for the same user name on each call, since this one
    // is compared with the pair the session was built with.
    const NativeIdentityKeyPair identity = identityOf(QStringLiteral("ada"));
    EXPECT_EQ(parts.wiring->ownPublicKey, identity.publicKey());
    EXPECT_EQ(parts.wiring->ownKeyId, NativeSharedSession::base64url(identity.keyId()));
    ASSERT_TRUE(parts.wiring->identity);
    EXPECT_TRUE(parts.wiring->identity->isSame(*session->identity()));

    // Key ids go to the key ring as base64url without fill characters.
    const QByteArray id = QByteArray::fromHex("fbff3efbffbf00fe0fe0ff");
    // Checks the sample itself: its plain Base64 must contain the three characters the URL form
    // avoids, or the next check would prove nothing. Eleven bytes leave two over after groups of
    // three, which brings in the fill character.
    ASSERT_TRUE(id.toBase64().contains('+') && id.toBase64().contains('/') && id.toBase64().contains('='));
    const QString text = NativeSharedSession::base64url(id);
    EXPECT_FALSE(text.contains(QLatin1Char('+')) || text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('=')));
    // Leaving out the fill character loses nothing: the decoder gives back the same bytes without
    // it.
    EXPECT_EQ(QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding), id);
}

TEST(SessionConstruction, TheRowSignatureHoldsTheRotationFields)
{
    NativeSharedLibraryRow row = sharedRow(QStringLiteral("doc-1"));
    EXPECT_EQ(NativeSharedSession::rotationRowSignature(row), QStringLiteral("1|editor|edit||false"));
    row.generation = 12;
    row.role = NativeSharedRole::root;
    row.access = NativeSharedAccess::Read;
    row.deletedAt = QStringLiteral("2026-12-01T10:00:00.000Z");
    row.rotationRequired = true;
    EXPECT_EQ(NativeSharedSession::rotationRowSignature(row),
              QStringLiteral("12|root|read|2026-12-01T10:00:00.000Z|true"));
    // Each role as the service spells it.
    const std::pair<NativeSharedRole, QString> roles[] = {{NativeSharedRole::root, QStringLiteral("root")},
                                                          {NativeSharedRole::owner, QStringLiteral("owner")},
                                                          {NativeSharedRole::editor, QStringLiteral("editor")}};
    // Only the role changes from here on. section() with 1, 1 takes the second field, for example
    // owner out of 12|owner|read|..., so the other fields do not matter.
    for (const auto& [role, text] : roles) {
        row.role = role;
        EXPECT_EQ(NativeSharedSession::rotationRowSignature(row).section(QLatin1Char('|'), 1, 1), text);
    }
}

} // namespace
