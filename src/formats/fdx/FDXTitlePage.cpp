#include "formats/fdx/FDXTitlePage.h"

#include "model/NativeTitlePage.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QString title = QStringLiteral("title");
const QString credit = QStringLiteral("credit");
const QString authors = QStringLiteral("authors");
const QString source = QStringLiteral("source");
const QString draftDate = QStringLiteral("draftDate");
const QString contact = QStringLiteral("contact");

QString simplified(const QString& text)
{
    QString lower = text.simplified().toLower();
    while (lower.endsWith(u':'))
        lower.chop(1);
    return lower;
}

// "Written by", "Screenplay by", "Teleplay by", "by": a short line that ends in "by".
bool isCredit(const QString& text)
{
    const QStringList words = simplified(text).split(u' ', Qt::SkipEmptyParts);
    return !words.isEmpty() && words.size() <= 6 && words.last() == u"by";
}

// "Written by Jane Doe" on one line: where the credit ends, after its "by", or 0 when the line is none.
qsizetype creditWithNames(const QString& text)
{
    if (text.contains(u'\n'))
        return 0;
    const QStringList words = text.simplified().split(u' ');
    for (qsizetype i = 1; i < std::min<qsizetype>(words.size() - 1, 5); ++i) {
        if (words[i].compare(u"by", Qt::CaseInsensitive) == 0)
            return words.mid(0, i + 1).join(u' ').size();
    }
    return 0;
}

bool isSource(const QString& text)
{
    const QString lower = simplified(text);
    for (const char16_t* start : {u"based on", u"based upon", u"adapted from", u"inspired by"}) {
        if (lower.startsWith(QStringView(start)))
            return true;
    }
    return false;
}

bool isCentred(const QString& alignment)
{
    const QString lower = alignment.trimmed().toLower();
    return lower == u"center" || lower == u"centre" || lower == u"centered";
}

} // namespace

QString FDXTitlePage::keyOfType(const QString& type)
{
    const QString lower = type.trimmed().toLower();
    if (lower == u"title" || lower == u"contact" || lower == u"credit" || lower == u"source")
        return lower;
    if (lower == u"author")
        return authors;
    if (lower == u"draft date" || lower == u"draftdate" || lower == u"date" || lower == u"revision date"
        || lower == u"revised")
        return draftDate;
    return {};
}

QString FDXTitlePage::ownKeyOfType(const QString& type)
{
    const QString lower = type.simplified().toLower();
    if (lower.isEmpty() || !keyOfType(lower).isEmpty())
        return {};
    for (const QChar c : lower) {
        if (!((c >= u'a' && c <= u'z') || c == u' '))
            return {};
    }
    // Script paragraph types stand on some programs' title pages as laid-out lines.
    static const QStringList laidOut{
        u"general"_s,   u"action"_s,        u"scene heading"_s, u"scene"_s,      u"character"_s,
        u"dialogue"_s,  u"parenthetical"_s, u"transition"_s,    u"shot"_s,       u"centered"_s,
        u"cast list"_s, u"lyrics"_s,        u"new act"_s,       u"end of act"_s, u"act break"_s,
        u"sequence"_s,  u"summary"_s,       u"note"_s,          u"outline"_s,    u"text"_s,
    };
    return laidOut.contains(lower) || lower.startsWith(u"outline ") ? QString() : lower;
}

void FDXTitlePage::place(const QString& key, const QString& text)
{
    // Lines of one field add up, typed or laid out: a second "Author" paragraph is a second writer.
    m_entries.append({key, text});
    m_last = key;
}

void FDXTitlePage::add(const QString& type, const QString& alignment, const QString& text)
{
    if (text.isEmpty())
        return;
    if (const QString key = keyOfType(type); !key.isEmpty()) {
        m_sawDate = m_sawDate || key == draftDate;
        place(key, text);
        return;
    }
    // A paragraph set on the page (with an alignment) is a laid-out line whatever its type says.
    if (const QString key = ownKeyOfType(type); !key.isEmpty() && alignment.trimmed().isEmpty()) {
        place(key, text);
        return;
    }
    const bool centred = isCentred(alignment);
    // The first centred lines are the title whatever they say.
    const bool titleFirst = centred && m_last.isEmpty();
    if (!m_sawDate && !titleFirst) {
        if (const auto date = NativeTitlePage::draftDate(text)) {
            m_sawDate = true;
            place(draftDate, *date);
            return;
        }
    }
    if (!centred)
        place(contact, text);
    else if (titleFirst)
        place(title, text);
    else if (isSource(text))
        place(source, text);
    else if (isCredit(text))
        place(credit, text);
    else if (const qsizetype end = creditWithNames(text)) {
        const QString line = text.simplified();
        place(credit, line.left(end));
        place(authors, line.mid(end + 1));
    } else if (m_last == credit || m_last == authors)
        place(authors, text);
    else
        place(m_last, text);
}

QMap<QString, QString> FDXTitlePage::fields() const
{
    QMap<QString, QString> fields;
    for (const Entry& entry : m_entries) {
        QString& value = fields[entry.key];
        value = value.isEmpty() ? entry.text : value + u'\n' + entry.text;
    }
    return fields;
}
