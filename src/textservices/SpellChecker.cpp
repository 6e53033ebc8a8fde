#include "textservices/SpellChecker.h"

#include "platform/PrivateFiles.h"
#include "platform/TextBoundaries.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>

#include <algorithm>

#include <hunspell.hxx>

Q_LOGGING_CATEGORY(lcSpelling, "qw.spelling")

namespace {

// Hunspell's dictionaries spell the apostrophe straight; typed text often has the curly one.
QString dictionaryForm(QStringView word)
{
    QString form = word.toString();
    form.replace(u'\u2019', u'\'');
    return form;
}

bool hasLetter(QStringView word)
{
    for (const QChar c : word) {
        if (c.isLetter())
            return true;
    }
    return false;
}

// The stretches of `text` that are e-mail or web addresses: runs without white space that hold an "@"
// with a dot after it, or start with a scheme or "www.". Their parts are no words to spell.
QList<std::pair<qsizetype, qsizetype>> addresses(QStringView text)
{
    QList<std::pair<qsizetype, qsizetype>> found;
    qsizetype at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at].isSpace())
            ++at;
        qsizetype end = at;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        const QStringView run = text.mid(at, end - at);
        const qsizetype mark = run.indexOf(u'@');
        const bool mail = mark > 0 && run.indexOf(u'.', mark) > mark + 1;
        const bool web = run.startsWith(u"http://", Qt::CaseInsensitive)
            || run.startsWith(u"https://", Qt::CaseInsensitive) || run.startsWith(u"www.", Qt::CaseInsensitive);
        if (mail || web)
            found.append({at, end});
        at = end;
    }
    return found;
}

} // namespace

SpellChecker::SpellChecker(const QString& language, const QStringList& dictionaryFolders,
                           const QString& learnedWordsPath)
    : m_language(language)
    , m_learnedWordsPath(learnedWordsPath)
    , m_asked(true)
{
    for (const QString& folder : dictionaryFolders) {
        const QString aff = QDir(folder).filePath(language + QStringLiteral(".aff"));
        const QString dic = QDir(folder).filePath(language + QStringLiteral(".dic"));
        if (QFile::exists(aff) && QFile::exists(dic)) {
            m_hunspell =
                std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
            break;
        }
    }
    if (!m_hunspell) {
        qCWarning(lcSpelling) << "no dictionary for" << language << "; spell checking is off";
        return;
    }
    if (m_hunspell->get_dict_encoding() != "UTF-8") {
        // The dictionaries this program is built for are UTF-8; another encoding would misread words.
        qCWarning(lcSpelling) << "dictionary" << language << "is not UTF-8; spell checking is off";
        m_hunspell.reset();
        return;
    }
    if (!m_learnedWordsPath.isEmpty()) {
        QFile file(m_learnedWordsPath);
        if (file.open(QIODevice::ReadOnly)) {
            const QStringList words = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
            for (const QString& word : words) {
                m_learned.append(word);
                m_hunspell->add(word.toStdString());
            }
        }
    }
}

SpellChecker::SpellChecker() = default;

SpellChecker::~SpellChecker() = default;

QStringList SpellChecker::systemDictionaryFolders()
{
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts"),
            QStringLiteral("/usr/share/myspell")};
}

QString SpellChecker::language(const QLocale& locale, const QStringList& folders)
{
    // The installed dictionaries by name ("en_US"), each with both of its files.
    QStringList installed;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& aff : dir.entryList({QStringLiteral("*.aff")}, QDir::Files | QDir::Readable)) {
            const QString name = aff.chopped(4);
            if (dir.exists(name + QStringLiteral(".dic")) && !installed.contains(name))
                installed.append(name);
        }
    }
    installed.sort();
    const auto ofLanguage = [&](const QString& prefix) -> QString {
        for (const QString& name : installed)
            if (name == prefix || name.startsWith(prefix + u'_'))
                return name;
        return {};
    };
    // The C locale names no language; what it is used for here is English.
    const bool english = locale.language() == QLocale::C || locale.language() == QLocale::English;
    if (!english) {
        if (installed.contains(locale.name()))
            return locale.name();
        if (const QString same = ofLanguage(locale.name().section(u'_', 0, 0)); !same.isEmpty())
            return same;
    } else if (locale.language() == QLocale::English && installed.contains(locale.name())) {
        return locale.name();
    }
    if (installed.contains(QStringLiteral("en_US")))
        return QStringLiteral("en_US");
    return ofLanguage(QStringLiteral("en"));
}

std::shared_ptr<SpellChecker> SpellChecker::forWriter()
{
    const QString learned = QDir(applicationDataFolder()).filePath(QStringLiteral("Spelling/LearnedWords.txt"));
    const QLocale locale = QLocale::system();
    const QString language = SpellChecker::language(locale, systemDictionaryFolders());
    // Asked for under the locale's own name when nothing fits, so the log names what was looked for.
    return std::make_shared<SpellChecker>(language.isEmpty() ? locale.name() : language, systemDictionaryFolders(),
                                          learned);
}

bool SpellChecker::isCorrect(QStringView word) const
{
    if (!m_hunspell || !hasLetter(word))
        return true;
    const QString form = dictionaryForm(word);
    if (m_ignored.contains(form))
        return true;
    return m_hunspell->spell(form.toStdString());
}

QList<MisspelledWord> SpellChecker::misspelledWords(QStringView text) const
{
    QList<MisspelledWord> result;
    if (!m_hunspell)
        return result;
    const auto skipped = addresses(text);
    for (const TextSegment& segment : TextBoundaries::wordSegments(text)) {
        // Letters only: numbers, kana and ideographs are not checked against an alphabetic dictionary.
        if (segment.ruleStatus < 200 || segment.ruleStatus >= 300)
            continue;
        if (std::any_of(skipped.cbegin(), skipped.cend(),
                        [&](const auto& span) { return segment.start >= span.first && segment.start < span.second; }))
            continue;
        // Nor words with digits in them ("30s", "B52"): no dictionary spells them.
        const QStringView word = text.mid(segment.start, segment.length());
        if (std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isDigit(); }))
            continue;
        if (!isCorrect(word))
            result.append({segment.start, segment.length()});
    }
    return result;
}

QStringList SpellChecker::suggestions(QStringView word) const
{
    QStringList result;
    if (!m_hunspell)
        return result;
    for (const std::string& suggestion : m_hunspell->suggest(dictionaryForm(word).toStdString()))
        result.append(QString::fromStdString(suggestion));
    return result;
}

void SpellChecker::learn(const QString& word)
{
    const QString form = dictionaryForm(word);
    if (!m_hunspell || form.isEmpty() || form.contains(u'\n') || m_learned.contains(form))
        return;
    m_learned.append(form);
    m_hunspell->add(form.toStdString());
    ++m_generation;
    saveLearnedWords();
}

void SpellChecker::ignore(const QString& word)
{
    m_ignored.insert(dictionaryForm(word));
    ++m_generation;
}

void SpellChecker::saveLearnedWords() const
{
    if (m_learnedWordsPath.isEmpty())
        return;
    // A few bytes; written whole so that a crash never leaves half a list.
    const auto written = writePrivateFile(m_learnedWordsPath, m_learned.join(u'\n').toUtf8() + '\n');
    if (!written)
        qCWarning(lcSpelling) << "learned words not saved:" << written.error().message();
}
