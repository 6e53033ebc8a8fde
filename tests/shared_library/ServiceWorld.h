/*
 * Lets a test play several writers against one running service: each is signed in and given keys,
 * then scripts are shared, invites sent, keys wrapped, and a library built for whichever writer
 * the test follows. share() draws a script's key and keeps it in one map that box(), wrapTo() and
 * snapshot() read, so it has to come first for a document. Libraries have their writer's own store
 * and key directory but the world's single API client, clock, hold log and analytics recorder.
 * They keep pointers into the world, so it must outlive them.
 */
#pragma once

// Writers with real accounts, encryption and identity keys at the reference service (a child process),
// scripts shared between them with real sealed titles and key wraps, and libraries over the real client.

#include "LibraryTestSupport.h"

#include "support/ReferenceService.h"
#include "support/TaskWait.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"
#include "crypto/E2EEMemberKey.h"
#include "crypto/E2EERandom.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "shared_keys/NativeIdentityKeyPair.h"
#include "shared_keys/NativeIdentityRequests.h"
#include "shared_keys/NativeKeyDirectory.h"
#include "shared_keys/NativeWrapHoldLog.h"
#include "platform/NativeAnalytics.h"
#include "service/NativeCloudAPIClient.h"
#include "reporting/support/NativeSupportLog.h"
#include "shared/model/NativeSharedMembershipMap.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/store/NativeSharedFileStore.h"

#include "model/QuirewellDocumentModel.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>
#include <memory>

// Events from all libraries of one world land in this one list, in the order they were captured,
// so a count taken here isn't per writer.
struct RecordingAnalytics final : NativeAnalytics {
    QList<std::pair<QString, NativeAnalyticsProperties>> events;
    void capture(const QString& event, const NativeAnalyticsProperties& properties) override
    {
        events.append({event, properties});
    }
};

struct Writer {
    QString email;
    ReferenceService::Account account;
    std::shared_ptr<const E2EEAccountKey> key;
    // The directory is deleted with the writer, so a library using the writer's store needs the
    // writer alive too. Declared before the store, it is destroyed after the writer's own
    // reference to that store.
    std::unique_ptr<QTemporaryDir> folder;
    std::shared_ptr<NativeSharedFileStore> store;
    std::shared_ptr<NativeKeyDirectory> directory;
    std::shared_ptr<const NativeIdentityKeyPair> identity;

    const QString& userId() const { return account.userId; }
    // Needs an identity, which writer() fills in last.
    QString keyId() const { return E2EEBytes::base64URL(identity->keyId()); }
};

class ServiceWorld {
public:
    // Stays ahead of `api`: members are built in the order they are declared, and the client takes
    // its address from the running service.
    ReferenceService service;
    std::shared_ptr<const NativeCollaborationAPI> api;
    NativeIdentityRequests identities;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Has to be declared before `holdLog`, whose initializer uses it.
    NativeSupportLog supportLog{nullptr};
    std::shared_ptr<NativeWrapHoldLog> holdLog = std::make_shared<NativeWrapHoldLog>(supportLog);
    RecordingAnalytics analytics;
    std::map<QString, E2EEKey> scriptKeys;
    // Throws std::out_of_range for a document that was never shared. The reference stays valid as
    // other scripts are added, but sharing the same document again changes the key behind it.
    const E2EEKey& scriptKey(const QString& documentId) const { return scriptKeys.at(documentId); }
    // The documents that isOpen reports as open. It is read at each call, so a test can change it
    // after the library is made.
    QSet<QString> open;

    ServiceWorld()
        : api(std::make_shared<const NativeCloudAPIClient>(service.baseUrl(), nullptr, NativeCloudAPIClient::Reports{}))
    {}

    static NativeLibraryToken tokenOf(const QString& token)
    {
        // The token is copied into the callable, so the same one is answered for as long as the
        // library asks. The coroutine reads it through the callable, which must therefore live
        // until the task ends.
        return [token]() -> QCoro::Task<std::expected<QString, NativeAnyError>> { co_return token; };
    }

    std::unique_ptr<Writer> writer(const QString& email, const QString& name)
    {
        auto made = std::make_unique<Writer>();
        made->email = email;
        made->account = service.signIn(email, name);
        // EXPECT, not ASSERT, because gtest's ASSERT macros only work in functions that return
        // void.
        EXPECT_EQ(service.enrollEncryption(made->account.token), 201);
        made->key =
            std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(E2EERandom::bytes(32)));
        made->folder = std::make_unique<QTemporaryDir>();
        made->store = std::make_shared<NativeSharedFileStore>(made->folder->path());
        made->directory = std::make_shared<NativeKeyDirectory>(made->store);
        // The writer and the requests are passed by reference into the coroutine; that holds
        // because waitForTask below blocks until it has finished. The request uses the account,
        // key and store, so those are filled in first.
        auto asking = [](NativeIdentityRequests& requests, Writer& w, std::shared_ptr<const NativeCollaborationAPI> api)
            -> QCoro::Task<std::shared_ptr<const NativeIdentityKeyPair>> {
            auto request = requests.identity(w.userId(), w.key, api, tokenOf(w.account.token), w.store);
            const auto pair = co_await request;
            co_return pair ? std::make_shared<const NativeIdentityKeyPair>(*pair) : nullptr;
        };
        made->identity = waitForTask(asking(identities, *made, api));
        EXPECT_TRUE(made->identity);
        return made;
    }

    static QString sealMeta(const E2EEKey& key, const QString& authorId, const QString& documentId, qint64 generation,
                            const SharedMeta& meta)
    {
        const QByteArray plain = *SharedEnvelopes::metaPlaintext(meta);
        // The title is sealed for one author, document and generation; share() passes the sharer
        // and generation 1.
        const E2EEContext context{
            E2EEEnvelopeKind::sharedMeta, authorId, documentId, generation, std::nullopt, std::nullopt};
        return E2EEBytes::base64URL(*E2EEEnvelope::seal(plain, key, context, false, true));
    }

    QString box(const QString& documentId, const Writer& from, const Writer& to, qint64 generation = 1)
    {
        // Sealed from the sender's private key to the receiver's public key. share() passes the
        // same writer for both, which gives the sharer a copy of the key to open later.
        return E2EEBytes::base64URL(*E2EEMemberKey::seal(scriptKey(documentId), from.identity->privateKey(),
                                                         to.identity->publicKey(), from.userId(), to.userId(),
                                                         documentId, generation));
    }

    // `from` shares a script with this title; its key stays here for later wraps.
    // A damaged title: `metaCt` in place of the sealed one.
    void share(const Writer& from, const QString& documentId, const SharedMeta& meta,
               const std::optional<QString>& damaged = std::nullopt)
    {
        // Stored before anything is sealed, since sealMeta's key and box() both come from this
        // map. Sharing the same id again replaces the key, and later wraps use the new one.
        scriptKeys.insert_or_assign(documentId, *E2EEKey::fromRaw(E2EERandom::bytes(E2EEKey::RawLength)));
        const QString metaCt = damaged ? *damaged : sealMeta(scriptKey(documentId), from.userId(), documentId, 1, meta);
        // The uploaded snapshot is a plain word, not an envelope. A test that needs one that opens
        // makes it with snapshot() and puts it in a store with keep().
        const NativeFirstShareUpload upload{
            documentId, 0, box(documentId, from, from), QStringLiteral("snapshot"), metaCt, std::nullopt};
        ASSERT_TRUE(waitForTask(api->share(upload, from.account.token)));
    }

    void invite(const Writer& from, const QString& documentId, const Writer& to)
    {
        // The invite names an email address, not a user id, so it stays pending until that
        // writer's listing claims it.
        const auto invited = service.sendJson(
            "POST", "/api/shared-documents/" + documentId.toUtf8() + "/members",
            {{QStringLiteral("emails"), QJsonArray{to.email}}, {QStringLiteral("role"), QStringLiteral("editor")}},
            from.account.token);
        ASSERT_EQ(invited.status, 200) << invited.body.constData();
    }

    // `to` claims the invite (its listing), then `from` wraps the key to it.
    void wrapTo(const Writer& from, const QString& documentId, const Writer& to)
    {
        // Asked for its effect on the service; the rows it returns are ignored.
        ASSERT_TRUE(waitForTask(api->sharedLibraryWithRemovals(to.account.token)));
        const NativeWrapUpload wrap{to.userId(), to.keyId(), box(documentId, from, to)};
        // The generation must match the one the key was boxed for: box() defaults to 1, and
        // share() seals the title at 1.
        ASSERT_TRUE(waitForTask(api->putWraps(documentId, 1, {wrap}, from.account.token)));
    }

    // A one-line script created by `owner` whose record also names `members` as editors, sealed as the
    // owner's snapshot of generation 1, and its record.
    std::pair<QString, NativeSharedMembership> snapshot(const Writer& owner, const QString& documentId,
                                                        const QStringList& members = {},
                                                        E2EEEnvelopeKind kind = E2EEEnvelopeKind::sharedSnapshot,
                                                        bool compressed = false)
    {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(QStringLiteral("Night Shift"), at);
        model.elements = {ScreenplayElement(1'000'000'001, QStringLiteral("action"), QStringLiteral("It begins."))};
        auto doc = NativeSharedScriptModel::create(model, owner.userId(), owner.email, std::nullopt, at);
        // Members as the share sheet records them: an entry with its role and who let them in.
        const auto map = NativeSharedScriptModel::membershipMap(*doc, QStringLiteral("members"));
        // The entries are keyed by user id, so `members` takes ids, unlike invite(), which sends
        // an email.
        for (const QString& member : members) {
            const auto entry = doc->putObject(*map, member, AutomergeObjectType::Map);
            EXPECT_TRUE(doc->put(*entry, QStringLiteral("role"), QStringLiteral("editor")));
            EXPECT_TRUE(doc->put(*entry, QStringLiteral("by"), owner.userId()));
        }
        // Saved and read back only after the members are written, so the sealed bytes and the
        // returned record both name them.
        const auto saved = doc->save();
        const auto record = NativeSharedScriptModel::membership(*doc);
        // A caller can pass another kind to get an envelope that differs from an ordinary snapshot
        // only in its context.
        const E2EEContext context{kind, owner.userId(), documentId, 1, std::nullopt, std::nullopt};
        const auto sealed = E2EEEnvelope::seal(*saved, scriptKey(documentId), context, compressed, true);
        return {E2EEBytes::base64URL(*sealed), **record};
    }

    // Keeps a local record of the script in the writer's store, as an open session leaves it.
    static void keep(Writer& w, const QString& documentId, qint64 generation, QString snapshotCt)
    {
        // Fields not set here keep their defaults.
        NativeSharedLocalRecord record;
        record.documentId = documentId;
        record.generation = generation;
        record.snapshotCt = std::move(snapshotCt);
        ASSERT_TRUE(waitForTask(w.store->save(record)));
    }

    NativeSharedLibrary::Dependencies dependencies(Writer& w)
    {
        NativeSharedLibrary::Dependencies deps;
        deps.api = api;
        deps.token = tokenOf(w.account.token);
        deps.userId = [id = w.userId()] { return std::optional(id); };
        deps.account = [key = w.key] { return key; };
        // The user id asked for is ignored: the library gets this writer's store in both places.
        deps.store = [store = w.store](const QString&) { return NativeLibraryStore{store, store}; };
        deps.directory = [directory = w.directory](const QString&, const NativeLibraryStore&) { return directory; };
        deps.clock = clock;
        deps.identities = &identities;
        deps.holdLog = holdLog;
        deps.analytics = &analytics;
        // No outside signal starts a pass, so a test does it with refreshNow() or setShowing().
        deps.environment = NativeSharedLibraryEnvironment::none();
        deps.isOpen = [this](QString, QString documentId) -> QCoro::Task<bool> { co_return open.contains(documentId); };
        return deps;
    }

    // Signing out drops the scheduler and the identity key. Waiting for it lets that finish while
    // the world and the writer still exist.
    static void stop(NativeSharedLibrary& library) { waitForTask(library.signedOut()); }
};
