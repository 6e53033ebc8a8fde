/*
 * Checks the first share against a scripted service, with the flush, the move and the key creation
 * replaced by callbacks. Most tests set the public fields of a FirstShareRun, call run() and
 * compare the result, then look at the flush count, the moved ids and the captured uploads for
 * side effects. The order they pin down is the account key before the flush, the flush and the
 * size check before the move, and sealing and upload after it. Other tests call the length and
 * size functions directly, at the last accepted byte and one past it.
 */
#include "FirstShareAPI.h"
#include "WrapWriters.h"

#include "shared_keys/NativeFirstShare.h"

#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeHost.h"
#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EEMemberKey.h"
#include "crypto/E2EERandom.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "platform/JsonWriter.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Result = NativeFirstShareResult;
using Local = NativeFirstShareLocalCode;
using Unavailable = NativeFirstShareUnavailable;
using Flush = NativeFirstShareFlush;
using Move = NativeShareEnvironment::Move;
using MoveAnswer = std::expected<std::optional<Move>, NativeAnyError>;

// Two forms of id count as random: a lower-case UUID behind the quirewell- prefix, and a bare
// lower-case one. Neither triggers a move, while an upper-case UUID or a name such as script-1
// does.
const QString RandomId = u"quirewell-6a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
const QString NewId = u"0b7e5c1a-2d3f-4e5a-9b6c-7d8e9f0a1b2c"_s;

// The optional id is the one a move gave the script. It stays empty in expected results for
// failures before a move and for scripts that needed none.
Result refused(Local code, std::optional<QString> id = std::nullopt)
{
    return {Result::Refused{{code}, std::move(id)}};
}
Result refusedBy(NativeCollaborationCode code, std::optional<QString> id = std::nullopt)
{
    return {Result::Refused{{code}, std::move(id)}};
}
Result stale(std::optional<qint64> revision, std::optional<QString> id = std::nullopt)
{
    return {Result::Stale{revision, std::move(id)}};
}
// sent is false when the flush or the move fails, and also when the service answers the upload
// with signed out or collaboration off. For an offline or server failure of the upload itself it
// is true.
Result unavailable(Unavailable reason, bool sent, std::optional<QString> id = std::nullopt)
{
    return {Result::Unavailable{reason, sent, std::move(id)}};
}

// Pages and words feed the title record, which is expected to hold 3 and 0 for this script. The
// fixed time stamp lets a test build a copy that differs in the stamp alone.
QuirewellDocumentModel script(const QString& id, const QString& title = u"The Long Night"_s)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(title);
    model.id = id;
    model.stats.pages = 3;
    model.stats.words = -4; // a damaged count reaches the title record as 0
    model.updatedAt = u"2026-01-02T03:04:05.000Z"_s;
    return model;
}

// One share with every callback recorded.
class FirstShareRun {
public:
    explicit FirstShareRun(QuirewellDocumentModel document)
        : m_document(std::move(document))
    {}

    // Reads account, identity, folderId and api at the moment of the call, so a test changes them
    // before it. The callbacks read flushAnswer, moveAnswer and key when they are invoked. They
    // hold a bare this pointer, so the run object has to outlive the share.
    CloudFirstShare::Request request()
    {
        CloudFirstShare::Request made;
        made.document = m_document;
        made.userId = writer.userId;
        made.email = writer.email;
        made.account = account;
        made.identity = {identity};
        made.revision = 7;
        made.folderId = folderId;
        made.api = api;
        made.token = u"token-1"_s;
        made.flush = [this]() -> QCoro::Task<Flush> {
            ++flushes;
            co_return flushAnswer;
        };
        made.reidentify = [this](QString documentId) -> QCoro::Task<MoveAnswer> {
            moved.append(documentId);
            co_return moveAnswer;
        };
        // Returns the same bytes on each call, which lets a test compare them with the key found
        // in the box.
        made.createKey = [this] { return key; };
        return made;
    }

    Result run() { return waitForTask(NativeFirstShare::run(request())); }

    WrapWriter writer = WrapWriter::make(u"user-ada"_s, u"ada@example.com"_s);
    // Separate from writer, so a test can swap in a damaged identity while writer keeps the good
    // one. It is initialised from writer, which therefore has to be declared above it.
    std::shared_ptr<const NativeIdentityKeyPair> identity = writer.identity;
    NativeShareEnvironment::AccountKey account =
        std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(E2EERandom::bytes(32)));
    std::optional<QString> folderId = u"folder-9"_s;
    std::shared_ptr<FirstShareAPI> api = std::make_shared<FirstShareAPI>();
    Flush flushAnswer = Flush::of(Flush::Kind::idle);
    int flushes = 0;
    // Three kinds of answer are possible: an error when the move failed, an empty optional when
    // there was no move, and a Move with the old id, the new id and the revisions before and
    // after. The default is the empty one, which ends a share that needs a move as stale.
    MoveAnswer moveAnswer = std::optional<Move>();
    QStringList moved;
    QByteArray key = E2EERandom::bytes(48);

private:
    QuirewellDocumentModel m_document;
};

// The key inside the box the writer sealed to their own identity key.
std::optional<E2EEKey> ownKey(const FirstShareRun& share, const NativeFirstShareUpload& upload)
{
    // The box is opened with the document id from the upload and generation 1, so a key coming
    // back also proves that the box was sealed for that id.
    const auto box = E2EEBytes::data(upload.wrappedKey);
    if (!box)
        return std::nullopt;
    const auto& pair = *share.writer.identity;
    auto key = E2EEMemberKey::open(*box, pair.privateKey(), pair.publicKey(), share.writer.userId, share.writer.userId,
                                   upload.documentId, 1);
    return key ? std::optional(*key) : std::nullopt;
}

} // namespace

TEST(FirstShare, SealedLengthsFollowThePaddingSteps)
{
    struct Case {
        qsizetype length;
        qsizetype floor;
        qsizetype sealed;
    };
    // Each sealed length is the padded length plus 48 bytes. 5,000 is padded to 8,192 and seals to
    // 8,240; 9,000,000 is padded to nine times 1,048,576, which is 9,437,184, and seals to
    // 9,437,232. An empty text is padded to the floor, here 256. In the last two rows the padded
    // length is the text plus one byte, so one byte more in gives one byte more out.
    for (const Case& c : {Case{0, 256, 304}, Case{5000, 4096, 8240}, Case{9'000'000, 4096, 9'437'232},
                          Case{12'566'527, 4096, 12'566'576}, Case{12'566'528, 4096, 12'566'577}})
        EXPECT_EQ(NativeFirstShare::sealedLength(c.length, c.floor), c.sealed) << c.length;
    // The rule is the one the envelopes are sealed by.
    const E2EEKey key = *E2EEKey::fromRaw(E2EERandom::bytes(48));
    const E2EEContext context{E2EEEnvelopeKind::sharedSnapshot, u"u"_s, u"d"_s, 1, std::nullopt, std::nullopt};
    EXPECT_EQ(E2EEEnvelope::seal(QByteArray(5000, 'x'), key, context, false, true)->size(), 8240);
}

TEST(FirstShare, SizeLimitsHoldUpToTheirLastByte)
{
    // With nothing to seal but the empty texts, an empty body this long makes an estimate of exactly
    // 16,777,216 bytes.
    const qsizetype sealedEmpty = NativeFirstShare::base64Length(NativeFirstShare::sealedLength(0, 4096))
        + NativeFirstShare::base64Length(NativeFirstShare::sealedLength(0, 256)) + 214;
    const qsizetype fullBody = 16'777'216 - sealedEmpty;
    ASSERT_EQ(NativeFirstShare::estimatedBody(fullBody, 0, 0), 16'777'216);

    struct Case {
        const char* name;
        qsizetype saved;
        qsizetype meta;
        qsizetype emptyBody;
        bool refused;
    };
    // Each pair crosses one limit while the others hold. A save of 12,566,527 bytes seals to
    // 12,566,576, about 16,755,435 characters of base64. With the box, the small title record and
    // 200 bytes of body that stays some 20,000 below the body limit, so the refusal one byte later
    // comes from the limit on the save.
    for (const Case& c : {
             Case{"save 12,566,527", 12'566'527, 40, 200, false},
             Case{"save 12,566,528", 12'566'528, 40, 200, true},
             Case{"meta 65,536", 1000, 65'536, 200, false},
             Case{"meta 65,537", 1000, 65'537, 200, true},
             Case{"body 16,777,216", 0, 0, fullBody, false},
             Case{"body 16,777,217", 0, 0, fullBody + 1, true},
         }) {
        const auto refusal = NativeFirstShare::sizeRefusal(c.saved, c.meta, c.emptyBody);
        EXPECT_EQ(refusal, c.refused ? std::optional(Local::tooLarge) : std::nullopt) << c.name;
    }
}

TEST(FirstShare, ThePreparationRefusesATitleRecordPastItsLimit)
{
    // {"title":"…","pages":3,"words":0} is 32 bytes around the title.
    const qsizetype around = SharedEnvelopes::metaPlaintext({u""_s, 3, 0})->size();
    for (const qsizetype length : {qsizetype(65'536), qsizetype(65'537)}) {
        // The title is plain ASCII, one byte a character, so 65,536 - 32 = 65,504 letters bring
        // the record to exactly 65,536 bytes. The word count has to be written as 0 for this to
        // hold, since -4 would take one byte more.
        const QuirewellDocumentModel model = script(RandomId, QString(length - around, u'a'));
        const auto prepared = NativeFirstShare::prepared(model, u"user-ada"_s, u"ada@example.com"_s, 7, std::nullopt);
        if (length == 65'536) {
            ASSERT_TRUE(prepared) << length;
            EXPECT_EQ(SharedEnvelopes::metaPlaintext(prepared->meta)->size(), 65'536);
            EXPECT_EQ(prepared->meta.words, 0);
        } else {
            ASSERT_FALSE(prepared) << length;
            EXPECT_EQ(prepared.error(), Local::tooLarge) << length;
        }
    }
}

// The upload holds the writer's own box of a fresh key, a snapshot that opens to the script with the
// writer as its root member, and the title record.
TEST(FirstShare, UploadsTheScriptSealedUnderAKeyOnlyTheWritersBoxHolds)
{
    FirstShareRun share(script(RandomId));
    const Result result = share.run();

    ASSERT_EQ(share.api->uploads.size(), 1);
    const NativeFirstShareUpload upload = share.api->uploads.first();
    ASSERT_TRUE(std::holds_alternative<Result::Shared>(result.value));
    EXPECT_EQ(share.flushes, 1);
    EXPECT_TRUE(share.moved.isEmpty()) << "a random id is not moved";
    EXPECT_EQ(upload.documentId, RandomId);
    EXPECT_EQ(upload.fromRevision, 7);
    EXPECT_EQ(upload.folderId, u"folder-9"_s);
    EXPECT_EQ(share.api->tokens, QList<QString>{u"token-1"_s});
    // 214 is the box length the size estimate counts on; a box of another length would make the
    // estimate differ from the body sent.
    EXPECT_EQ(upload.wrappedKey.size(), 214);
    EXPECT_FALSE(upload.snapshotCt.contains(u'=') || upload.snapshotCt.contains(u'+')
                 || upload.snapshotCt.contains(u'/'));

    const auto key = ownKey(share, upload);
    ASSERT_TRUE(key);
    EXPECT_TRUE(E2EEBytes::equal(key->raw(), share.key));

    const auto saved =
        SharedEnvelopes::openSnapshot(*E2EEBytes::data(upload.snapshotCt), *key, share.writer.userId, RandomId, 1);
    ASSERT_TRUE(saved);
    auto doc = AutomergeDocument::load(*AutomergeHost::forThisThread(), *saved);
    ASSERT_TRUE(doc);
    EXPECT_EQ(NativeSharedScriptModel::quirewellModel(*doc, RandomId, true)->meta.title, u"The Long Night"_s);
    const auto meta =
        SharedEnvelopes::openMeta(*E2EEBytes::data(upload.metaCt), *key, share.writer.userId, RandomId, 1);
    EXPECT_EQ(meta, (SharedMeta{u"The Long Night"_s, 3, 0}));
}

TEST(FirstShare, AnIdThatIsNotRandomMovesFirstAndTheShareTakesTheNewId)
{
    const QString upper = u"6A1F2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"_s;
    FirstShareRun share(script(upper));
    // The move starts from 7, the revision in the request; another start would end the share as
    // stale. The revision it ends at, 8, becomes the one the upload is based on.
    share.moveAnswer = std::optional<Move>(Move{upper, NewId, 7, 8});
    const Result result = share.run();

    EXPECT_EQ(share.moved, QStringList{upper}) << "an upper-case UUID is not random";
    ASSERT_EQ(share.api->uploads.size(), 1);
    EXPECT_EQ(share.api->uploads[0].documentId, NewId);
    EXPECT_EQ(share.api->uploads[0].fromRevision, 8) << "the move's revision";
    EXPECT_TRUE(ownKey(share, share.api->uploads[0])) << "the box names the new id";
    EXPECT_TRUE(std::holds_alternative<Result::Shared>(result.value));

    // Once moved, a failure carries the new id.
    FirstShareRun failing(script(upper));
    failing.moveAnswer = std::optional<Move>(Move{upper, NewId, 7, 8});
    // The queued error answers the upload, when the move has already happened, so the result has
    // to tell the caller the new id.
    failing.api->answers.push_back(std::unexpected(NativeAnyError(NativeSharedSyncError::offline())));
    EXPECT_EQ(failing.run(), unavailable(Unavailable::offline, true, NewId));

    // The prefix with a lower-case UUID is random; without the prefix too.
    for (const QString& id : {RandomId, NewId}) {
        FirstShareRun plain(script(id));
        plain.run();
        EXPECT_TRUE(plain.moved.isEmpty()) << id.toStdString();
    }
}

TEST(FirstShare, TheMoveAndTheFlushEndTheShareByTheirAnswers)
{
    const QString old = u"script-1"_s;
    const QuirewellDocumentModel document = script(old);
    // One copy differs in the time stamp alone, the other in its title. After a flush that saved
    // the first the share goes on; after one that saved the second it ends as stale.
    QuirewellDocumentModel restamped = document;
    restamped.updatedAt = u"2026-05-06T07:08:09.000Z"_s;
    QuirewellDocumentModel edited = document;
    edited.meta.title = u"Another Title"_s;

    struct Case {
        const char* name;
        Flush flush;
        MoveAnswer move;
        Result expected;
        qint64 uploadedFrom; // 0: nothing uploaded
    };
    // The flush decides which start is right: idle leaves the request at 7, while a save that
    // returns 9 raises it to 9, so fromNine fits after such a save and not after an idle flush.
    const Move fromSeven{old, NewId, 7, 8};
    const Move fromNine{old, NewId, 9, 10};
    // The id script-1 is not random, so a row that passes the flush reaches the move. Rows stopped
    // by the flush carry a usable move as well, which shows that the flush answer alone ended
    // them. Where a move from 9 follows an idle flush, the script already has its new id, so the
    // stale result carries it.
    for (const Case& c : {
             Case{"saved, only the stamp differs",
                  Flush::saved(9, restamped),
                  std::optional(fromNine),
                  {Result::Shared{}},
                  10},
             Case{"saved, another script", Flush::saved(9, edited), std::optional(fromNine), stale(9), 0},
             Case{"conflict without a revision", Flush::of(Flush::Kind::conflict), std::optional(fromSeven),
                  stale(std::nullopt), 0},
             Case{"needs setup", Flush::of(Flush::Kind::needsSetup), std::optional(fromSeven),
                  refused(Local::encryptionOff), 0},
             Case{"held", Flush::of(Flush::Kind::held), std::optional(fromSeven), refused(Local::unsentSaves), 0},
             Case{"unauthorized", Flush::of(Flush::Kind::unauthorized), std::optional(fromSeven),
                  unavailable(Unavailable::signedOut, false), 0},
             Case{"moved", Flush::of(Flush::Kind::moved), std::optional(fromSeven), stale(std::nullopt), 0},
             Case{"unavailable", Flush::of(Flush::Kind::unavailable), std::optional(fromSeven),
                  unavailable(Unavailable::server, false), 0},
             Case{"no move", Flush::of(Flush::Kind::idle), std::optional<Move>(), stale(std::nullopt), 0},
             Case{"a move from another revision", Flush::of(Flush::Kind::idle), std::optional(fromNine),
                  stale(std::nullopt, NewId), 0},
             Case{"the move's connection fails", Flush::of(Flush::Kind::idle),
                  std::unexpected(NativeAnyError(NativeURLError{QNetworkReply::ConnectionRefusedError})),
                  unavailable(Unavailable::offline, false), 0},
             Case{"the move fails otherwise", Flush::of(Flush::Kind::idle),
                  std::unexpected(NativeAnyError(NativeSharedSyncError::server(500))),
                  unavailable(Unavailable::server, false), 0},
         }) {
        FirstShareRun share(document);
        share.flushAnswer = c.flush;
        share.moveAnswer = c.move;
        const Result result = share.run();
        // The table does not give the row inside a shared result, so success is compared by its
        // kind alone.
        if (std::holds_alternative<Result::Shared>(c.expected.value)) {
            EXPECT_TRUE(std::holds_alternative<Result::Shared>(result.value)) << c.name;
        } else {
            EXPECT_EQ(result, c.expected) << c.name;
        }
        EXPECT_EQ(share.api->uploads.size(), c.uploadedFrom ? 1 : 0) << c.name;
        if (c.uploadedFrom && !share.api->uploads.isEmpty()) {
            EXPECT_EQ(share.api->uploads[0].fromRevision, c.uploadedFrom) << c.name;
        }
    }
}

TEST(FirstShare, RefusesBeforeAnythingMovesOrIsSent)
{
    // Without an account key the flush is never asked.
    FirstShareRun locked(script(RandomId));
    locked.account = nullptr;
    EXPECT_EQ(locked.run(), refused(Local::encryptionOff));
    EXPECT_EQ(locked.flushes, 0);

    // A script too large to share is refused before it would be moved, without an id.
    FirstShareRun large(script(u"script-1"_s, QString(65'537, u'a')));
    // A usable move is scripted, so the empty list of moved ids shows that the size check came
    // first.
    large.moveAnswer = std::optional<Move>(Move{u"script-1"_s, NewId, 7, 8});
    EXPECT_EQ(large.run(), refused(Local::tooLarge));
    EXPECT_TRUE(large.moved.isEmpty());

    // Key material of 47 or 49 bytes, or an identity key of another length, fails the seal check;
    // after a move the refusal carries the new id.
    for (const qsizetype length : {qsizetype(47), qsizetype(49)}) {
        FirstShareRun share(script(u"script-1"_s));
        share.moveAnswer = std::optional<Move>(Move{u"script-1"_s, NewId, 7, 8});
        share.key = E2EERandom::bytes(length);
        EXPECT_EQ(share.run(), refused(Local::sealCheckFailed, NewId)) << length;
        EXPECT_TRUE(share.api->uploads.isEmpty()) << length;
    }
    FirstShareRun shortKey(script(RandomId));
    const auto& pair = *shortKey.writer.identity;
    // The public key alone is cut, to 31 bytes, and the writer keeps its full pair. This script
    // has a random id, so the refusal has no new id to carry.
    shortKey.identity = std::make_shared<const NativeIdentityKeyPair>(pair.userId(), pair.publicKey().left(31),
                                                                      pair.keyId(), pair.privateKey(), 1);
    EXPECT_EQ(shortKey.run(), refused(Local::sealCheckFailed));
    EXPECT_TRUE(shortKey.api->uploads.isEmpty());
}

TEST(FirstShare, TheServicesAnswerBecomesTheResult)
{
    using Error = NativeSharedSyncError;
    using Code = NativeCollaborationCode;
    // The explicit type keeps two levels of optional apart: staleAnswer(std::nullopt) makes an
    // outer optional that is set and holds an empty revision, which differs from an empty outer
    // one.
    const auto staleAnswer = [](std::optional<qint64> revision) {
        return Error::refused(Code::shareStale, u"stale"_s, std::optional<std::optional<qint64>>(revision));
    };
    struct Case {
        const char* name;
        NativeAnyError error;
        Result expected;
    };
    // The request sends revision 7. A stale answer naming that same 7 cannot point to another
    // revision, so it becomes notPrivateYet; 12 differs and is passed on as stale(12). The rows
    // from the rate limit down, including an error that is not the service's own, end as an
    // unavailable server with sent true.
    for (const Case& c : {
             Case{"share_stale without a revision", staleAnswer(std::nullopt), stale(std::nullopt)},
             Case{"share_stale with the revision sent", staleAnswer(7), refused(Local::notPrivateYet)},
             Case{"share_stale with another revision", staleAnswer(12), stale(12)},
             Case{"another code", Error::refused(Code::identityKeyMismatch, {}), refusedBy(Code::identityKeyMismatch)},
             Case{"offline", Error::offline(), unavailable(Unavailable::offline, true)},
             Case{"collaboration off", Error::collaborationOff(), unavailable(Unavailable::collaborationOff, false)},
             Case{"signed out", Error::signedOut(), unavailable(Unavailable::signedOut, false)},
             Case{"invalid request", Error::invalidRequest(), refused(Local::invalidRequest)},
             Case{"rate limited", Error::rateLimited(5), unavailable(Unavailable::server, true)},
             Case{"server", Error::server(500), unavailable(Unavailable::server, true)},
             Case{"too large", Error::tooLarge(), unavailable(Unavailable::server, true)},
             Case{"update required", Error::updateRequired(), unavailable(Unavailable::server, true)},
             Case{"invalid response", Error::invalidResponse(), unavailable(Unavailable::server, true)},
             Case{"not a service error", NativeURLError{QNetworkReply::TimeoutError},
                  unavailable(Unavailable::server, true)},
         }) {
        FirstShareRun share(script(RandomId));
        share.api->answers.push_back(std::unexpected(c.error));
        EXPECT_EQ(share.run(), c.expected) << c.name;
    }

    // An absent folder reaches the upload as an absent folder.
    FirstShareRun unfiled(script(RandomId));
    unfiled.folderId = std::nullopt;
    unfiled.run();
    ASSERT_EQ(unfiled.api->uploads.size(), 1);
    EXPECT_EQ(unfiled.api->uploads[0].folderId, std::nullopt);
}

// The estimate is the very length of the body sent: a folder name long enough to make the body exactly
// 16,777,216 bytes is sent, one character more is refused before any key is made.
TEST(FirstShare, TheEstimatedBodyIsTheBodySentAndHoldsUpToItsLastByte)
{
    const QuirewellDocumentModel model = script(RandomId);
    // Writes the upload as compact JSON with the three sealed texts empty, the part of the body
    // that the estimate takes as given. Each f adds exactly one byte, as it needs no escaping.
    const auto empty = [&](qsizetype folderLength) {
        const NativeFirstShareUpload upload{RandomId, 7, {}, {}, {}, QString(folderLength, u'f')};
        return JsonWriter::write(JSONValue(upload.json()), {JsonFormat::Layout::Compact, false, false})->size();
    };
    const auto probe = NativeFirstShare::prepared(model, u"user-ada"_s, u"ada@example.com"_s, 7, u""_s);
    ASSERT_TRUE(probe);
    const qsizetype meta = SharedEnvelopes::metaPlaintext(probe->meta)->size();
    // The estimate for an empty folder name is taken from the limit, and the remainder is the
    // number of letters still free. With that many the body is exactly full.
    const qsizetype folderLength = 16'777'216 - NativeFirstShare::estimatedBody(empty(0), probe->saved.size(), meta);

    FirstShareRun share(model);
    share.folderId = QString(folderLength, u'f');
    ASSERT_TRUE(std::holds_alternative<Result::Shared>(share.run().value));
    ASSERT_EQ(share.api->uploads.size(), 1);
    // Written with the same options as in empty(); other spacing or escaping would change the
    // length compared here.
    const auto sent =
        JsonWriter::write(JSONValue(share.api->uploads[0].json()), {JsonFormat::Layout::Compact, false, false});
    EXPECT_EQ(sent->size(), 16'777'216);

    FirstShareRun longer(model);
    longer.folderId = QString(folderLength + 1, u'f');
    EXPECT_EQ(longer.run(), refused(Local::tooLarge));
    EXPECT_TRUE(longer.api->uploads.isEmpty());
}
