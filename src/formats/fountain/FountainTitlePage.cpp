// The title page at the top of a Fountain text.
#include "formats/fountain/FountainTitlePage.h"

#include "formats/fountain/FountainText.h"

#include <optional>

using namespace FountainText;
using NativeFountainParser::Source;

namespace {

// The keys a plain-text file may open with as a title page.
bool isTitleKey(const QString& key)
{
    return key == u"title" || key == u"credit" || key == u"authors" || key == u"source" || key == u"draftDate"
        || key == u"contact";
}

// The keys of Fountain's title page: a first paragraph is a title page only when it holds one, and an
// indented line holding one starts a field of its own (some writers indent the whole page).
bool isFountainKey(const QString& key)
{
    return isTitleKey(key) || key == u"copyright" || key == u"notes" || key == u"revision";
}

bool isKeyName(QStringView name)
{
    if (name.isEmpty() || !((name[0] >= u'A' && name[0] <= u'Z') || (name[0] >= u'a' && name[0] <= u'z')))
        return false;
    for (const QChar c : name) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u' '))
            return false;
    }
    return true;
}

QString fieldKey(QStringView name)
{
    const QString key = trimSpaces(name).toString().toLower();
    if (key == u"author" || key == u"authors")
        return QStringLiteral("authors");
    if (key == u"draft date" || key == u"date")
        return QStringLiteral("draftDate");
    return key;
}

// The number of lines that open the text with paragraphs that are each one comment ("[[ ... ]]" or
// "/* ... */"), with the blank lines after them.
qsizetype leadingComments(const QStringList& lines)
{
    qsizetype start = 0;
    for (;;) {
        qsizetype end = start;
        while (end < lines.size() && !trimSpaces(lines[end]).isEmpty())
            ++end;
        if (end == start)
            return start;
        const QStringView first = trimSpaces(lines[start]);
        const QStringView last = trimSpaces(lines[end - 1]);
        const bool comment =
            (first.startsWith(u"[[") && last.endsWith(u"]]")) || (first.startsWith(u"/*") && last.endsWith(u"*/"));
        if (!comment)
            return start;
        while (end < lines.size() && trimSpaces(lines[end]).isEmpty())
            ++end;
        if (end == lines.size())
            return 0;
        start = end;
    }
}

// A key line: its field key and value, or nothing.
std::optional<std::pair<QString, QString>> keyLine(const QString& line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const bool indented = isWhite(line[0]);
    const QStringView name = indented ? trimSpaces(QStringView(line).left(colon)) : QStringView(line).left(colon);
    if (!isKeyName(name))
        return std::nullopt;
    QString key = fieldKey(name);
    if (indented && !isFountainKey(key))
        return std::nullopt;
    return std::pair{std::move(key), trimSpaces(QStringView(line).sliced(colon + 1)).toString()};
}

} // namespace

// A repeated key gathers its values, one line each, as indented lines do. In a plain-text file a key line
// whose key is not a title-page key stays in the body, with the lines that continue it.
FountainTitlePage FountainTitlePage::split(const QStringList& lines, Source source)
{
    if (source == Source::Paste)
        return {{}, lines, false};
    FountainTitlePage split;
    QStringList keptInBody;
    bool holdsAKey = false;
    std::optional<QString> currentKey; // an empty key: a key line kept in the body
    const auto add = [&](const QString& key, const QString& part) {
        QString& value = split.fields[key];
        if (value.isEmpty())
            value = part;
        else if (!part.isEmpty())
            value += u'\n' + part;
    };
    // Notes and boneyard before the title page stay in the body; the page may follow them.
    qsizetype i = leadingComments(lines);
    keptInBody = lines.mid(0, i);
    for (; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (trimSpaces(line).isEmpty())
            break;
        if (auto found = keyLine(line)) {
            auto& [key, value] = *found;
            if (source == Source::PlainTextFile && !isTitleKey(key)) {
                keptInBody.append(line);
                currentKey = QString();
                continue;
            }
            holdsAKey = holdsAKey || isFountainKey(key);
            add(key, NativeFountainParser::stripInlineMarkup(value));
            currentKey = key;
        } else if (currentKey && isWhite(line[0])) {
            if (currentKey->isEmpty())
                keptInBody.append(line);
            else
                add(*currentKey, NativeFountainParser::stripInlineMarkup(trimSpaces(line).toString()));
        } else if (holdsAKey && source == Source::FountainFile) {
            // A line of another kind after the page's keys ends the page; it and what follows are body.
            break;
        } else {
            return {{}, lines, false};
        }
    }
    if (!currentKey || !holdsAKey)
        return {{}, lines, false};
    split.body = keptInBody + lines.mid(i);
    split.found = true;
    return split;
}

bool FountainTitlePage::couldBeOne(const QStringList& lines)
{
    bool keyed = false;
    for (const QString& line : lines) {
        if (trimSpaces(line).isEmpty())
            break;
        const qsizetype colon = line.indexOf(u':');
        if (colon >= 0 && isKeyName(trimSpaces(QStringView(line).left(colon))))
            keyed = true;
        else if (!keyed || !isWhite(line[0]))
            return false;
    }
    return keyed;
}

bool FountainTitlePage::startsAField(const QString& line)
{
    return keyLine(u'\t' + line).has_value();
}
