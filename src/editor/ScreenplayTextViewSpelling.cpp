#include "editor/ScreenplayTextViewSpelling.h"

#include "editor/ContinuousSpellChecking.h"
#include "editor/SpellCheckHighlighter.h"
#include "editor/ScreenplayTextView.h"
#include "layout/ScreenplayParagraph.h"
#include "model/ScreenplayElement.h"
#include "textservices/SpellChecker.h"

#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QString blockType(const QTextBlock& block)
{
    const QVariant type = block.blockFormat().property(ScreenplayParagraph::ElementTypeProperty);
    return type.typeId() == QMetaType::QString ? type.toString() : QString();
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
    m_services->highlighter().setWordFilter([this](const QTextBlock& block, int position, int length) {
        return flags(block, position, length);
    });
    connect(view.document(), &QTextDocument::contentsChanged, this, &ScreenplayTextViewSpelling::scheduleNameRefresh);
}

ScreenplayTextViewSpelling::~ScreenplayTextViewSpelling() = default;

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
        const QHash<QString, int> before = m_cueCounts;
        refreshNames();
        if (m_cueCounts == before)
            return;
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
            if (blockType(block) == u"character" && changed.contains(cueName(block.text())))
                highlighter.recheck(block);
        }
    });
}

void ScreenplayTextViewSpelling::refreshNames()
{
    const QList<ScreenplayElement>& elements = m_view.documentElements();
    if (m_namesOf == elements.constData())
        return;
    m_namesOf = elements.constData();
    m_cueCounts.clear();
    m_cueNames.clear();
    for (const ScreenplayElement& element : elements) {
        if (element.type() != u"character")
            continue;
        const QString name = cueName(element.text());
        if (name.isEmpty())
            continue;
        ++m_cueCounts[name];
        m_cueNames.insert(element.id(), name);
    }
}

bool ScreenplayTextViewSpelling::flags(const QTextBlock& block, int position, int length)
{
    const QString type = blockType(block);
    const QString text = block.text();
    if (type == u"scene")
        return position >= scenePrefixLength(text);
    if (type != u"character")
        return true;
    // A cue's extensions, (V.O.), (O.S.), (CONT'D), (PRELAP) and the like, are screenplay marks, not words.
    const qsizetype open = text.indexOf(u'(');
    if (open >= 0 && position > open)
        return false;
    refreshNames();
    const QString name = cueName(text);
    int others = m_cueCounts.value(name);
    if (const std::optional<qint64> id = ScreenplayParagraph::elementId(block); id && m_cueNames.value(*id) == name)
        --others;
    return others <= 0;
}
