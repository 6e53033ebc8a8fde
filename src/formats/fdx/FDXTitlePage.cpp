#include "formats/fdx/FDXTitlePage.h"

#include "model/NativeTitlePage.h"

#include <QStringList>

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

void FDXTitlePage::place(const QString& key, const QString& text, bool typed)
{
    // A typed paragraph replaces the one of its kind before it; laid-out lines add up.
    if (typed)
        m_entries.removeIf([&](const Entry& entry) { return entry.typed && entry.key == key; });
    m_entries.append({key, text, typed});
    m_last = key;
}

void FDXTitlePage::add(const QString& type, const QString& alignment, const QString& text)
{
    if (text.isEmpty())
        return;
    if (const QString key = keyOfType(type); !key.isEmpty()) {
        m_sawDate = m_sawDate || key == draftDate;
        place(key, text, true);
        return;
    }
    const bool centred = isCentred(alignment);
    // The first centred lines are the title whatever they say.
    const bool titleFirst = centred && m_last.isEmpty();
    if (!m_sawDate && !titleFirst) {
        if (const auto date = NativeTitlePage::draftDate(text)) {
            m_sawDate = true;
            place(draftDate, *date, true);
            return;
        }
    }
    if (!centred)
        place(contact, text, false);
    else if (titleFirst)
        place(title, text, false);
    else if (isSource(text))
        place(source, text, false);
    else if (isCredit(text))
        place(credit, text, false);
    else if (const qsizetype end = creditWithNames(text)) {
        const QString line = text.simplified();
        place(credit, line.left(end), false);
        place(authors, line.mid(end + 1), false);
    }
    else if (m_last == credit || m_last == authors)
        place(authors, text, false);
    else
        place(m_last, text, false);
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
