// Member key boxes read through a member's key ring: the service's current wrap (generation, box, sealer and
// sealer key id), a kept box file as the store keeps it, and the rotation history answer, each from the input.
// Placeholders stand for good material so that mutations reach past the cryptography: "@box1@" … "@box3@"
// for boxes sealed by the trusted sealer to this member, "@note2@" and "@note3@" for rotation notes naming the
// sealer, "@sealer@" and "@sealerKey@" for the sealer's id and key id. Whatever the input, a key that opens is
// the one that was sealed for its generation, and nothing else is ever answered.
#include "shared_keys/NativeIdentityKeyPair.h"
#include "shared_keys/NativeKeyDirectory.h"
#include "shared_keys/NativeMemberKeyring.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEIdentityKey.h"
#include "crypto/E2EEMemberKey.h"
#include "crypto/E2EEX25519.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "platform/JsonReader.h"
#include "service/NativeSharedSyncError.h"
#include "shared/store/NativeSharedFileStore.h"
#include "support/TaskWait.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// Turns each input into scripted service answers and a box file on disk, then runs a new key ring
// over them and checks the keys it hands out. Placeholders are swapped for sealed material first,
// and the ring's callbacks then reply from one shared Answers object. Key material, store and
// directory are made once per process, while the document's files and the ring are renewed for
// each input. The expected key is worked out again from the generation an answer claims, so no
// table of good results is kept.
const QString Doc = QStringLiteral("quirewell-0b0e3a4c-5d2f-4c1e-9a77-1f0c2d3e4f50");
const QString Me = QStringLiteral("user-me");
const QString Sealer = QStringLiteral("user-sam");

E2EEX25519::PrivateKey fixedPrivate(char seed)
{
    return *E2EEX25519::privateKey(QByteArray(32, seed));
}

// The key is 48 copies of the generation's digit, so generation 2 gives 48 bytes of '2'. Different
// keys for 1 to 3 are what let check notice a box answered under the wrong generation.
E2EEKey scriptKey(qint64 generation)
{
    return *E2EEKey::fromRaw(QByteArray(48, char('0' + generation)));
}

// Declaration order matters: sealerKeyId is computed from sealer, and the constructor body needs
// all three members above placeholders.
struct Material {
    E2EEX25519::PrivateKey me = fixedPrivate('m');
    E2EEX25519::PrivateKey sealer = fixedPrivate('s');
    QString sealerKeyId = E2EEBytes::base64URL(E2EEIdentityKey::keyId(sealer.publicKey()));
    QMap<QByteArray, QByteArray> placeholders;

    Material()
    {
        // The generation goes into both the sealed key and the seal's arguments. Should "@box1@"
        // in a summary for generation 2 ever be answered as generation 2, its bytes of '1' would
        // fail check.
        for (qint64 g = 1; g <= 3; ++g)
            placeholders.insert(
                "@box" + QByteArray::number(g) + "@",
                E2EEBytes::base64URL(*E2EEMemberKey::seal(scriptKey(g), sealer, me.publicKey(), Sealer, Me, Doc, g))
                    .toLatin1());
        // A note is sealed with the key of the generation before it: note 3 uses key 2 and a
        // context of 2, while its text says 3. Generation 1 has no earlier key, hence the start at
        // 2.
        for (qint64 g = 2; g <= 3; ++g) {
            const QByteArray plain = *SharedEnvelopes::rotationNotePlaintext({g, {Me, Sealer}});
            const E2EEContext context{E2EEEnvelopeKind::sharedRotation, Sealer, Doc, g - 1, std::nullopt, std::nullopt};
            placeholders.insert(
                "@note" + QByteArray::number(g) + "@",
                E2EEBytes::base64URL(*E2EEEnvelope::seal(plain, scriptKey(g - 1), context, false, true)).toLatin1());
        }
        placeholders.insert("@sealer@", Sealer.toLatin1());
        placeholders.insert("@sealerKey@", sealerKeyId.toLatin1());
    }
    QByteArray filled(QByteArray text) const
    {
        // Replacement order does not matter, since no inserted value contains "@" and so none can
        // form a new placeholder. The values hold no newline or 0x1e either, so they cannot shift
        // the lines or sections split later.
        for (auto it = placeholders.cbegin(); it != placeholders.cend(); ++it)
            text.replace(it.key(), it.value());
        return text;
    }
};

// An empty field stands for a failed request: a missing summary is answered as offline, a missing
// history as an invalid response.
struct Answers {
    std::optional<NativeSharedKeySummary> summary;
    std::optional<NativeRotationHistory> history;
};

// The shared pointer is taken by value so that the coroutine's frame keeps the answers alive while
// suspended. The lambdas given to the ring only call functions like this one, because a coroutine
// lambda's captures would die with the lambda.
NativeSharedKeyring::Task<NativeSharedKeySummary> summaryOf(std::shared_ptr<Answers> answers)
{
    if (!answers->summary)
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
    co_return NativeSharedKeySummary(*answers->summary); // a copy: QCoro moves from a returned lvalue
}

NativeSharedKeyring::Task<NativeRotationHistory> historyOf(std::shared_ptr<Answers> answers)
{
    if (!answers->history)
        co_return std::unexpected(NativeAnyError(NativeSharedSyncError::invalidResponse()));
    co_return NativeRotationHistory(*answers->history);
}

NativeSharedKeyring::Task<std::optional<NativeSharedRole>> ownerRole(QString)
{
    co_return NativeSharedRole::owner;
}

// The outer optional is filled and the inner one empty, which differs from returning std::nullopt,
// where the outer one would be empty.
NativeSharedKeyring::Task<std::optional<std::optional<NativeSharedMembership>>> noRecord()
{
    co_return std::optional<NativeSharedMembership>();
}

NativeSharedKeyring::Task<void> reported(QString)
{
    co_return {};
}

void check(const std::optional<NativeSharedDocumentKey>& key)
{
    if (!key)
        return;
    // Narrowing to char makes generation 258 produce the same bytes as 2 (48 + 258 = 306, less 256
    // is 50, the digit '2'), so the range test below is needed besides the key comparison.
    const E2EEKey expected = scriptKey(key->generation);
    if (key->generation < 1 || key->generation > 3 || !E2EEBytes::equal(key->key.key(), expected.key())
        || key->keyId != expected.id())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_member_keyring";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    static const auto* material = new Material;
    static auto* folder = new QTemporaryDir;
    static auto& store =
        *new std::shared_ptr<NativeSharedFileStore>(std::make_shared<NativeSharedFileStore>(folder->path()));
    // Runs once, after material and store exist, and records the sealer's key before any ring asks
    // about it.
    static auto& directory = *new std::shared_ptr<NativeKeyDirectory>([] {
        auto made = std::make_shared<NativeKeyDirectory>(store);
        const QByteArray publicKey = material->sealer.publicKey();
        if (!waitForTask(made->see(Sealer, {E2EEBytes::base64URL(publicKey), material->sealerKeyId, 1},
                                   NativeKeySource::list, std::nullopt)))
            std::abort();
        return made;
    }());
    Q_UNUSED(app);

    // Sections split by the byte 0x1e: summary lines (generation, box, sealer, key id), a kept box file
    // for generation 1, the rotation history answer.
    const QByteArray input = material->filled(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QList<QByteArray> sections = input.split('\x1e');
    auto answers = std::make_shared<Answers>();
    if (!sections.isEmpty()) {
        const QList<QByteArray> lines = sections[0].split('\n');
        // Fewer than four lines leave the summary empty, and extra lines are ignored. "-" means
        // absent, while an empty line is a present but empty text. A first line that is not a
        // number gives generation 0.
        if (lines.size() >= 4) {
            const auto optionalText = [](const QByteArray& line) {
                return line == "-" ? std::nullopt : std::optional(QString::fromUtf8(line));
            };
            answers->summary = NativeSharedKeySummary{lines[0].toLongLong(), optionalText(lines[1]),
                                                      optionalText(lines[2]), optionalText(lines[3])};
        }
    }
    // Clearing comes before writing, so that a box kept from the previous input cannot answer for
    // this one and the new file is not deleted.
    waitForTask(store->purge(Doc));
    const QString keys = folder->filePath(QStringLiteral("Keys/") + NativeSharedFileStore::folderName(Doc));
    QDir(keys).removeRecursively();
    if (sections.size() > 1) {
        QDir().mkpath(keys);
        QFile file(keys + QStringLiteral("/1.json"));
        if (!file.open(QIODevice::WriteOnly) || file.write(sections[1]) != sections[1].size())
            std::abort();
    }
    // A section that is not JSON leaves the history empty, so the ring meets the failing answer
    // instead.
    if (sections.size() > 2)
        if (const auto json = JsonReader::read(sections[2]))
            answers->history = NativeRotationHistory::read(&*json);

    const auto pair = std::make_shared<const NativeIdentityKeyPair>(
        Me, material->me.publicKey(), E2EEIdentityKey::keyId(material->me.publicKey()), material->me, 1);
    const auto ring = NativeMemberKeyring::make({
        Doc,
        Me,
        pair,
        store,
        directory,
        [](QString userId) { return ownerRole(std::move(userId)); },
        [] { return noRecord(); },
        [answers] { return summaryOf(answers); },
        [](QString wrappedKey) { return reported(std::move(wrappedKey)); },
        [answers] { return historyOf(answers); },
    });
    if (const auto refreshed = waitForTask(ring->refresh()))
        check(*refreshed);
    // Covers the generations that have sealed material, whether or not the refresh succeeded. A
    // refusal passes, and only a wrong key aborts.
    for (qint64 generation = 1; generation <= 3; ++generation) {
        const NativeHeldKey held = waitForTask(ring->heldKey(generation));
        check(held.value);
        if (const auto key = waitForTask(ring->forGeneration(generation)))
            check(*key);
    }
    // The generation is the input's own number, so it may lie outside 1 to 3.
    if (answers->summary)
        if (const auto confirmed = waitForTask(ring->confirm(answers->summary->generation)))
            check(*confirmed);
    // Asked last, to check what all the calls above left in the ring.
    check(ring->heldCurrent());
    return 0;
}
