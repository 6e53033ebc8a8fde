// The membership record of a shared script as a member's client finds it in the document: read under the
// reader's rules, planned against a member list, and written back (a reconciliation, then a leave and its
// restore). Two kinds of input: a whole document (any bytes, loaded as the engine loads a snapshot), or,
// with an odd first byte, lines that build a record and a member list in a fresh script:
//   m KEY ROLE BY EMAIL   a member entry ("-" for no address)   i KEY ROLE BY   an invite entry
//   x KEY                 a member entry that is a number       j ID EMAIL ROLE a joined member (root...)
//   p EMAIL               a pending invite                       u EMAIL ROLE    an unrecorded invite
// Whatever the input: nothing fails loudly, a plan's addresses to forget are unique, a reconciliation
// forgets the members it names, a leave takes the member's entry away, and the record still reads.
#include "automerge/AutomergeHost.h"
#include "shared/membership/NativeMembershipRecord.h"
#include "shared/model/NativeSharedMembershipMap.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedAutomergeLoading.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libjavascriptcoregtk\n";
}

namespace {

const AutomergeActorId& actor()
{
    static const AutomergeActorId id = *AutomergeActorId::fromHex(u"aa01");
    return id;
}

std::shared_ptr<AutomergeHost> host()
{
    // Kept past exit: the thread's host outlives every input.
    static const auto* made =
        new std::expected<std::shared_ptr<AutomergeHost>, AutomergeError>(AutomergeHost::forThisThread());
    if (!*made)
        std::abort();
    return **made;
}

AutomergeDocument freshScript()
{
    (void)host();
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(QStringLiteral("Night Shift"), at);
    auto doc = NativeSharedScriptModel::create(model, QStringLiteral("ada"), QStringLiteral("ada@example.com"),
                                               std::nullopt, at);
    if (!doc)
        std::abort();
    return std::move(*doc);
}

std::optional<NativeSharedRole> serviceRole(const QString& text)
{
    if (text == u"root")
        return NativeSharedRole::root;
    if (text == u"owner")
        return NativeSharedRole::owner;
    if (text == u"editor")
        return NativeSharedRole::editor;
    return std::nullopt;
}

struct Scene {
    QList<NativeSharedMember> members;
    QList<NativeUnrecordedInvite> unrecorded;
};

// Builds the lines' record into the document and their member list.
Scene build(const QString& text, AutomergeDocument& doc)
{
    Scene scene;
    for (const QString& line : text.split(u'\n')) {
        const QStringList f = line.split(u' ');
        const auto field = [&](int i) { return i < f.size() ? f[i] : QString(); };
        const QString kind = field(0);
        if (kind == u"m" || kind == u"i" || kind == u"x") {
            auto map = NativeSharedScriptModel::membershipMap(
                doc, kind == u"i" ? QStringLiteral("invites") : QStringLiteral("members"));
            if (!map)
                continue;
            if (kind == u"x") {
                (void)doc.put(*map, field(1), qint64(7));
                continue;
            }
            auto entry = doc.putObject(*map, field(1), AutomergeObjectType::Map);
            if (!entry)
                continue;
            (void)doc.put(*entry, QStringLiteral("by"), field(3));
            if (kind == u"m" && field(4) != u"-")
                (void)doc.put(*entry, QStringLiteral("email"), field(4));
            (void)doc.put(*entry, QStringLiteral("role"), field(2));
        } else if (kind == u"j") {
            NativeJoinedMember member;
            member.userId = field(1);
            member.email = field(2);
            member.role = serviceRole(field(3)).value_or(NativeSharedRole::editor);
            scene.members.append({member});
        } else if (kind == u"p") {
            NativePendingInvite invite;
            invite.email = field(1);
            scene.members.append({invite});
        } else if (kind == u"u") {
            scene.unrecorded.append(
                {field(1), field(2) == u"owner" ? NativeInviteRole::owner : NativeInviteRole::editor});
        }
    }
    return scene;
}

// The record's own people as the service might list them, the first member as root.
Scene listed(const NativeSharedMembership& record, uint8_t pick)
{
    Scene scene;
    int i = 0;
    for (auto it = record.members.cbegin(); it != record.members.cend(); ++it, ++i) {
        if ((pick >> (i % 8)) & 1)
            continue; // some recorded members are no longer listed
        NativeJoinedMember member;
        member.userId = it.key();
        member.email = it.value().email.value_or(QString());
        member.role = i == 0                                  ? NativeSharedRole::root
            : it.value().role == NativeMembershipRole::Editor ? NativeSharedRole::editor
                                                              : NativeSharedRole::owner;
        scene.members.append({member});
    }
    for (auto it = record.invites.cbegin(); it != record.invites.cend(); ++it) {
        NativePendingInvite invite;
        invite.email = it.key();
        scene.members.append({invite});
    }
    return scene;
}

void check(AutomergeDocument& doc, const Scene& scene)
{
    auto read = NativeSharedScriptModel::membership(doc);
    if (!read)
        return; // the document's own refusal, reported as an error
    const std::optional<NativeSharedMembership>& record = *read;
    (void)(record && record->emailRecordedTwice());

    for (const NativeSharedMember& member : scene.members) {
        const NativeJoinedMember* writer = member.joined();
        if (!writer)
            continue;
        const NativeMembershipDraft draft =
            NativeMembershipRecord::plan(record, scene.members, writer->userId, scene.unrecorded);
        if (QSet<QString>(draft.forgetInvites.cbegin(), draft.forgetInvites.cend()).size()
            != draft.forgetInvites.size())
            std::abort();
        if (writer->role == NativeSharedRole::editor && !draft.isEmpty())
            std::abort();
        const NativeMembershipPlan plan =
            draft.claimed([](const QString& email, const QString&) { return email.size() % 3 != 0; });
        auto copy = doc.fork();
        if (!copy)
            continue;
        if (NativeMembershipRecord::apply({NativeMembershipEdit::Reconcile{plan}}, *copy)) {
            auto after = NativeSharedScriptModel::membership(*copy);
            if (!after)
                std::abort(); // a record we wrote must read
            if (*after)
                for (const QString& gone : plan.forgetMembers)
                    if ((*after)->members.contains(gone))
                        std::abort();
        }

        // Leaving and coming back.
        const NativeMembershipRestore value = NativeMembershipRecord::leaving(record, writer->userId, writer->email);
        auto leaving = doc.fork();
        if (!leaving)
            continue;
        if (NativeMembershipRecord::apply({NativeMembershipEdit::Leave{value}}, *leaving)) {
            auto left = NativeSharedScriptModel::membership(*leaving);
            if (!left)
                std::abort();
            if (*left && (*left)->members.contains(writer->userId))
                std::abort();
            (void)NativeMembershipRecord::apply({NativeMembershipEdit::Restore{value}}, *leaving);
            if (!NativeSharedScriptModel::membership(*leaving))
                std::abort();
        }
        break; // one writer per input keeps each run short
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // QW_FUZZ_SEED=<file> writes a saved script with a varied record, as a seed for the document form.
    if (const QByteArray path = qgetenv("QW_FUZZ_SEED"); !path.isEmpty()) {
        AutomergeDocument doc = freshScript();
        (void)build(
            QStringLiteral("m ben editor ada ben@example.com\nm cy Owner ada -\nx num\ni dee@example.com editor ada\n"
                           "i eve@example.com owner gone"),
            doc);
        QFile file(QString::fromLocal8Bit(path));
        auto saved = doc.save();
        // An even first byte reads the rest as a document.
        const QByteArray seed = QByteArray(1, '\0') + saved.value_or(QByteArray());
        if (!saved || !file.open(QIODevice::WriteOnly) || file.write(seed) != seed.size())
            std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 1) {
        // A copy of one script made once: making a script for every input would take most of the time.
        static AutomergeDocument* base = new AutomergeDocument(freshScript());
        auto forked = base->fork(actor());
        if (!forked)
            std::abort();
        AutomergeDocument& doc = *forked;
        const Scene scene = build(QString::fromUtf8(rest), doc);
        check(doc, scene);
        return 0;
    }
    auto doc = AutomergeDocument::create(host(), actor());
    if (!doc)
        std::abort();
    if (!SharedAutomerge::loadEmpty(rest, *doc, true))
        return 0;
    auto read = NativeSharedScriptModel::membership(*doc);
    if (read && *read)
        check(*doc, listed(**read, data[0]));
    return 0;
}
