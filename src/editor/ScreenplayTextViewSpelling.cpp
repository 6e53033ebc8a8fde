#include "editor/ScreenplayTextViewSpelling.h"

#include "editor/ContinuousSpellChecking.h"
#include "editor/SpellCheckHighlighter.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayParagraph.h"
#include "model/ScreenplayElementList.h"
#include "textservices/SpellChecker.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// How long typing pauses before the paragraphs holding a name that came or went are checked again.
constexpr int nameWordsPauseMs = 600;

ElementType blockType(const QTextBlock& block)
{
    return ScreenplayParagraph::elementType(block);
}

} // namespace

ScreenplayTextViewSpelling::ScreenplayTextViewSpelling(ScreenplayTextView& view, std::shared_ptr<SpellChecker> checker)
    : QObject(&view)
    , m_view(view)
{
    m_services = new ContinuousSpellChecking(&view, std::move(checker));
    QPointer<ScreenplayTextView> target(&view);
    // A suggestion goes through the view's own typing, past its change gate.
    m_services->setReplacer([target](int start, int length, const QString& word) {
        if (target && target->isEditable())
            target->insertText(word, ScreenplayTextRange{start, length});
    });
    m_services->highlighter().setWordFilter(
        [this](const QTextBlock& block, int position, int length) { return flags(block, position, length); });
    connect(view.document(), &QTextDocument::contentsChanged, this, &ScreenplayTextViewSpelling::scheduleNameRefresh);
    m_nameWordsPause = new QTimer(this);
    m_nameWordsPause->setSingleShot(true);
    m_nameWordsPause->setInterval(nameWordsPauseMs);
    connect(m_nameWordsPause, &QTimer::timeout, this, &ScreenplayTextViewSpelling::recheckNameWords);
}

ScreenplayTextViewSpelling::~ScreenplayTextViewSpelling() = default;

void ScreenplayTextViewSpelling::recheckCaretCue()
{
    const QTextBlock block = m_view.document()->findBlock(int(m_view.selectedRange().location));
    if (block.isValid() && blockType(block) == ElementType::Character)
        m_services->highlighter().recheck(block);
}

bool ScreenplayTextViewSpelling::addSuggestions(QMenu& menu, const QPoint& contentPosition)
{
    return m_services->addSuggestions(menu, contentPosition);
}

int ScreenplayTextViewSpelling::scenePrefixLength(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    qsizetype end = start;
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    const QString token = text.mid(start, end - start).toUpper().remove(u'.');
    if (token.isEmpty())
        return 0;
    static const QStringList parts = {u"INT"_s, u"EXT"_s, u"EST"_s, u"I"_s, u"E"_s};
    for (const QString& part : token.split(u'/')) {
        if (!parts.contains(part))
            return 0;
    }
    return int(end);
}

QString ScreenplayTextViewSpelling::cueName(const QString& text)
{
    const qsizetype open = text.indexOf(u'(');
    return (open < 0 ? text : text.left(open)).trimmed().toUpper();
}

void ScreenplayTextViewSpelling::scheduleNameRefresh()
{
    if (m_refreshQueued || m_services->highlighter().isApplying())
        return;
    m_refreshQueued = true;
    // After the view has taken the change in: its element list is the script's then.
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        refreshNames();
        // Measured from the counts the cues were last checked against: the edited paragraph's own check
        // may have counted the names already, and the other cues of a name must follow all the same.
        if (m_cueCounts == m_countsChecked)
            return;
        const QHash<QString, int> before = std::exchange(m_countsChecked, m_cueCounts);
        // Only the cues whose name came or went, or is now used once more or once less.
        QSet<QString> changed;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (m_cueCounts.value(it.key()) != it.value())
                changed.insert(it.key());
        }
        for (auto it = m_cueCounts.cbegin(); it != m_cueCounts.cend(); ++it) {
            if (!before.contains(it.key()))
                changed.insert(it.key());
        }
        SpellCheckHighlighter& highlighter = m_services->highlighter();
        for (QTextBlock block = m_view.document()->begin(); block.isValid(); block = block.next()) {
            if (blockType(block) == ElementType::Character && changed.contains(cueName(block.text())))
                highlighter.recheck(block);
        }
    });
}

void ScreenplayTextViewSpelling::refreshNames()
{
    const ScreenplayElementList& elements = m_view.documentElements();
    // The list last counted is kept, so that one still sharing its storage is known unchanged.
    if (m_namesCounted ? m_named.sharesStorageWith(elements) : elements.isEmpty())
        return;
    const bool first = !m_namesCounted;
    m_namesCounted = true;
    if (!m_cueIDsUnique || !followNames(elements))
        countNames(elements);
    m_named = elements;
    followNameWords();
    // The first counts are the ones the whole text is checked against.
    if (first) {
        m_countsChecked = m_cueCounts;
        m_nameWordsChecked = m_nameWords;
        m_nameWordsPause->stop();
    }
}

void ScreenplayTextViewSpelling::followNameWords()
{
    QSet<QString> words;
    for (auto it = m_cueCounts.cbegin(); it != m_cueCounts.cend(); ++it)
        for (const QString& word : it.key().split(u' ', Qt::SkipEmptyParts))
            words.insert(word);
    if (words == m_nameWords)
        return;
    m_nameWords = std::move(words);
    m_nameWordsPause->start();
}

void ScreenplayTextViewSpelling::recheckNameWords()
{
    // Only the words that came or went since the text was last checked against the names.
    QStringList changed;
    for (const QString& word : std::as_const(m_nameWords))
        if (!m_nameWordsChecked.contains(word))
            changed.append(QRegularExpression::escape(word));
    for (const QString& word : std::as_const(m_nameWordsChecked))
        if (!m_nameWords.contains(word))
            changed.append(QRegularExpression::escape(word));
    m_nameWordsChecked = m_nameWords;
    if (changed.isEmpty())
        return;
    const QRegularExpression holding(u"(?<!\\w)(?:"_s + changed.join(u'|') + u")(?!\\w)"_s,
                                     QRegularExpression::CaseInsensitiveOption
                                         | QRegularExpression::UseUnicodePropertiesOption);
    SpellCheckHighlighter& highlighter = m_services->highlighter();
    for (QTextBlock block = m_view.document()->begin(); block.isValid(); block = block.next()) {
        if (blockType(block) != ElementType::Character && block.text().contains(holding))
            highlighter.recheck(block);
    }
}

bool ScreenplayTextViewSpelling::isNameWord(const QString& word) const
{
    const QString upper = word.toUpper();
    if (m_nameWords.contains(upper))
        return true;
    // A name's possessive, "Kira's", is the name too.
    for (const QString& suffix : {u"'S"_s, u"\u2019S"_s})
        if (upper.endsWith(suffix) && m_nameWords.contains(upper.chopped(suffix.size())))
            return true;
    return false;
}

void ScreenplayTextViewSpelling::countNames(const ScreenplayElementList& elements)
{
    m_cueCounts.clear();
    m_cueNames.clear();
    qsizetype cues = 0;
    for (const ScreenplayElement& element : elements) {
        const QString name = nameOf(element);
        if (name.isEmpty())
            continue;
        ++m_cueCounts[name];
        m_cueNames.insert(element.id(), name);
        ++cues;
    }
    m_cueIDsUnique = m_cueNames.size() == cues;
}

bool ScreenplayTextViewSpelling::followNames(const ScreenplayElementList& elements)
{
    // Only the stretch between the elements that still share their storage with the list last counted
    // changed: its old cues leave the counts and its new ones join them, so a keystroke in a long script
    // costs the cues it touched.
    const qsizetype oldCount = m_named.size();
    const qsizetype newCount = elements.size();
    // Read with at(): the kept list shares its storage with the caller's, and indexing it as a non-const
    // list would copy it whole on every keystroke.
    const qsizetype prefix = m_named.sharedPrefix(elements);
    const qsizetype suffix = m_named.sharedSuffix(elements, std::min(oldCount, newCount) - prefix);
    for (qsizetype i = prefix; i < oldCount - suffix; ++i) {
        const QString name = nameOf(m_named.at(i));
        if (name.isEmpty())
            continue;
        if (--m_cueCounts[name] <= 0)
            m_cueCounts.remove(name);
        m_cueNames.remove(m_named.at(i).id());
    }
    for (qsizetype i = prefix; i < newCount - suffix; ++i) {
        const QString name = nameOf(elements[i]);
        if (name.isEmpty())
            continue;
        // A cue id held twice is counted afresh, the later cue's name winning as it always has.
        if (m_cueNames.contains(elements[i].id()))
            return false;
        ++m_cueCounts[name];
        m_cueNames.insert(elements[i].id(), name);
    }
    return true;
}

QString ScreenplayTextViewSpelling::nameOf(const ScreenplayElement& element)
{
    return element.type() == ElementType::Character ? cueName(element.text()) : QString();
}

bool ScreenplayTextViewSpelling::flags(const QTextBlock& block, int position, int length)
{
    const ElementType type = blockType(block);
    const QString text = block.text();
    if (type == ElementType::Scene && position < scenePrefixLength(text))
        return false;
    if (type != ElementType::Character) {
        // A word of a name the script's cues hold is that name.
        refreshNames();
        return !isNameWord(text.mid(position, length));
    }
    // A cue's extensions, (V.O.), (O.S.), (CONT'D), (PRELAP) and the like, are screenplay marks, not words.
    const qsizetype open = text.indexOf(u'(');
    if (open >= 0 && position > open)
        return false;
    // The cue the writer is typing while Script Assist offers to complete it is a name on its way.
    if (m_view.assistCompletion() && block.contains(int(m_view.selectedRange().location)))
        return false;
    refreshNames();
    const QString name = cueName(text);
    // A name of the script's Script Assist list is one the script uses.
    if (ScriptAssistSettings::normalized(m_view.scriptAssistSettings().items(ScriptAssistListKind::Characters))
            .contains(name))
        return false;
    int others = m_cueCounts.value(name);
    if (const std::optional<qint64> id = ScreenplayParagraph::elementId(block); id && m_cueNames.value(*id) == name)
        --others;
    return others <= 0;
}
