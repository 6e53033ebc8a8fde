// A saved shared script holding a board (a live, a hidden and a restored card) with some of its bytes
// changed by the input, loaded; the input also applied to that script as changes, and loaded on its own.
// Reading the board never fails for the bytes' sake, and every card it shows has a typed key, carries no
// deletion mark and comes in board order.
#include "automerge/AutomergeHost.h"
#include "model/NativeBeatIdentifier.h"
#include "shared/model/NativeBeatBoardEdits.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedAutomergeGenesis.h"
#include "shared/model/SharedAutomergeLoading.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace SharedAutomerge;

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libjavascriptcoregtk\n";
}

namespace {

void check(const AutomergeDocument& doc)
{
    const auto cards = NativeBeatBoardEdits::cards(doc);
    if (!cards)
        return;
    if (!(NativeBeatBoardEdits::sorted(*cards) == *cards))
        std::abort();
    for (const JSONObject& card : *cards) {
        if (!NativeBeatIdentifier::key(card) && card.contains(QStringLiteral("id"))
            && card.value(QStringLiteral("id")).is<QString>()
            && !card.value(QStringLiteral("id")).as<QString>()->isEmpty())
            std::abort();
        if (card.contains(QStringLiteral("deletedAs")))
            std::abort();
    }
}

QByteArray boardScript(const AutomergeActorId& actor)
{
    QuirewellDocumentModel model;
    auto made = NativeSharedScriptModel::create(model, QStringLiteral("user-1"), QStringLiteral("a@example.com"), actor,
                                                QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    if (!made)
        std::abort();
    AutomergeDocument& doc = *made;
    const auto card = [](double id, const QString& title) {
        return JSONObject{
            {QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("note"), QString()}};
    };
    const JSONArray cards{card(1, QStringLiteral("Live")), card(2, QStringLiteral("Hidden")),
                          card(3, QStringLiteral("Back"))};
    const NativeRandomSource random = [] { return quint64(0x5eed); };
    (void)NativeBeatBoardEdits::apply(doc, {}, cards, false, random);
    (void)NativeBeatBoardEdits::apply(doc, cards, {cards[0]}, false, random);
    (void)NativeBeatBoardEdits::editCardText(doc, QStringLiteral("number:3"), QStringLiteral("note"), QString(),
                                             QStringLiteral("x"));
    const auto saved = doc.save();
    return saved ? *saved : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto* host =
        new std::expected<std::shared_ptr<AutomergeHost>, AutomergeError>(AutomergeHost::forThisThread());
    if (!*host)
        std::abort();
    static const AutomergeActorId actor = *AutomergeActorId::fromHex(u"aa01");
    static const QByteArray board = boardScript(actor);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // The saved board with bytes replaced: each three input bytes give a position and a value.
    QByteArray mutated = board;
    for (size_t i = 0; i + 2 < size && !mutated.isEmpty(); i += 3) {
        const qsizetype at = qsizetype((size_t(data[i]) << 8 | data[i + 1]) % size_t(mutated.size()));
        mutated[at] = char(data[i + 2]);
    }
    auto changed = AutomergeDocument::create(**host, actor);
    if (!changed)
        std::abort();
    if (loadEmpty(mutated, *changed, true))
        check(*changed);

    auto empty = AutomergeDocument::create(**host, actor);
    if (!empty)
        std::abort();
    if (loadEmpty(bytes, *empty, true))
        check(*empty);

    auto script = AutomergeDocument::create(**host, actor);
    if (!script || !loadEmpty(board, *script, true))
        std::abort();
    check(*script);
    if (applyWithPatches(bytes, *script))
        check(*script);
    return 0;
}
