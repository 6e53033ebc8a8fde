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

} // namespace

// In a plain-text file a key line whose key is not a title-page key stays in the body, with the lines
// that continue it.
FountainTitlePage FountainTitlePage::split(const QStringList& lines, Source source)
{
    if (source == Source::Paste)
        return {{}, lines, false};
    FountainTitlePage split;
    QStringList keptInBody;
    std::optional<QString> currentKey; // an empty key: a key line kept in the body
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (trimSpaces(line).isEmpty()) {
            if (!currentKey)
                return {{}, lines, false};
            split.body = keptInBody + lines.mid(i);
            split.found = true;
            return split;
        }
        const qsizetype colon = line.indexOf(u':');
        if (colon >= 0 && isKeyName(QStringView(line).left(colon))) {
            const QString key = fieldKey(QStringView(line).left(colon));
            if (source == Source::PlainTextFile && !isTitleKey(key)) {
                keptInBody.append(line);
                currentKey = QString();
                continue;
            }
            const QString value = trimSpaces(QStringView(line).sliced(colon + 1)).toString();
            split.fields.insert(key, NativeFountainParser::stripInlineMarkup(value));
            currentKey = key;
        } else if (currentKey && isWhite(line[0])) {
            if (currentKey->isEmpty()) {
                keptInBody.append(line);
                continue;
            }
            const QString part = NativeFountainParser::stripInlineMarkup(trimSpaces(line).toString());
            QString& value = split.fields[*currentKey];
            if (value.isEmpty())
                value = part;
            else if (!part.isEmpty())
                value += u'\n' + part;
        } else {
            return {{}, lines, false};
        }
    }
    if (!currentKey)
        return {{}, lines, false};
    split.body = keptInBody;
    split.found = true;
    return split;
}

