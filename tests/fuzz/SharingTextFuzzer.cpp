// The sharing code's text rules on any text: address normalisation, the invite field's splitting, and the
// names put into sentences and avatars. None may fail, and each keeps its promises: a normalised address
// is empty or a trimmed, lower-cased address of at most 254 units that normalises to itself; split
// addresses hold no separator and no two are equal ignoring case; a question name has at most 60 scalars.
#include "shared/membership/NativeSharedMembership.h"
#include "shared/membership/NativeSharedNames.h"
#include "shared_sheet/NativeShareSheetModel.h"

#include <QChar>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool separates(uint c)
{
    if (c == u',' || c == u';' || (c >= 0x09 && c <= 0x0D) || c == 0x85)
        return true;
    const QChar::Category category = QChar::category(char32_t(c));
    return category == QChar::Separator_Space || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte splits the rest into a name and an address.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const qsizetype cut = text.isEmpty() ? 0 : data[0] % (text.size() + 1);
    const QString name = text.left(cut);
    const QString email = text.mid(cut);

    const QString address = NativeSharedMembership::normalizedEmail(text);
    if (!address.isEmpty()) {
        if (address.size() > 254 || !address.contains(u'@'))
            std::abort();
        if (NativeSharedMembership::isWhiteSpace(address.front().unicode())
            || NativeSharedMembership::isWhiteSpace(address.back().unicode()))
            std::abort();
        // Keys are normalised again when they are looked up: they must come back unchanged.
        if (NativeSharedMembership::normalizedEmail(address) != address)
            std::abort();
    }

    for (const bool all : {false, true}) {
        const NativeShareSheetModel::Split split = NativeShareSheetModel::splitEmails(text, all);
        if (all && !split.rest.isEmpty())
            std::abort();
        QSet<QString> seen;
        for (const QString& part : split.emails) {
            if (part.isEmpty())
                std::abort();
            for (const uint c : part.toUcs4())
                if (separates(c))
                    std::abort();
            seen.insert(part);
        }
        if (seen.size() != split.emails.size())
            std::abort();
    }

    const QString question = NativeSharedNames::questionName(name, email);
    if (question.toUcs4().size() > 60)
        std::abort();
    const QString shown = NativeSharedNames::personName(name, email);
    if (!NativeSharedMembership::trimmed(name).isEmpty() && shown != NativeSharedMembership::trimmed(name))
        std::abort();
    if (NativeSharedNames::initials(text).isEmpty())
        std::abort();
    return 0;
}
