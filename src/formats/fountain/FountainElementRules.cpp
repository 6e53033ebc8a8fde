// The element rules of Fountain as this program reads it: which markers it honours, how a character cue
// without a marker is recognised, and what each block becomes. No line of the text is dropped: the later
// lines of a block that starts with a marker either belong to the element or follow it as action.
#include "formats/fountain/FountainElementRules.h"

#include "formats/FormatsLogging.h"
#include "formats/fountain/FountainText.h"
#include "platform/IcuRegex.h"

#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace FountainText;

namespace FountainElementRules {

namespace {

const QString sceneType = QStringLiteral("scene");
const QString actionType = QStringLiteral("action");
const QString characterType = QStringLiteral("character");
const QString parentheticalType = QStringLiteral("parenthetical");
const QString dialogueType = QStringLiteral("dialogue");
const QString transitionType = QStringLiteral("transition");
const QString rightSide = QStringLiteral("right");
const QString leftSide = QStringLiteral("left");

bool searches(const IcuRegex& pattern, const QString& text)
{
    const auto found = pattern.hasMatch(text);
    if (!found) {
        qCWarning(lcFormats) << "Fountain pattern" << pattern.pattern() << "failed:" << found.error().message;
        return false;
    }
    return *found;
}

ScreenplayElement element(const QString& text, const QString& type, const std::optional<QString>& dualDialogue = {})
{
    ScreenplayElement made(0, type, text);
    made.setDualDialogue(dualDialogue);
    return made;
}

// The text less a leading marker and the "\s" run after it.
QString withoutPrefix(const QString& text, QStringView marker)
{
    qsizetype from = marker.size();
    while (from < text.size() && isPatternSpace(text[from]))
        ++from;
    return text.mid(from);
}

// The text less a trailing marker and the "\s" run before it; unchanged when it does not end with it.
QString withoutSuffix(const QString& text, QStringView marker)
{
    if (!text.endsWith(marker))
        return text;
    qsizetype to = text.size() - marker.size();
    while (to > 0 && isPatternSpace(text[to - 1]))
        --to;
    return text.left(to);
}

// Where the caret of a dual-dialogue cue ("BOB ^") stands, or -1.
qsizetype dualCaret(const QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && isPatternSpace(line[end - 1]))
        --end;
    return end > 0 && line[end - 1] == u'^' ? end - 1 : -1;
}

QString characterCue(QStringView line)
{
    const QStringView trimmed = trimSpaces(line);
    if (trimmed.startsWith(u'@'))
        return upper(trimSpaces(trimmed.sliced(1)).toString());
    return trimmed.toString();
}

// Whether a block's lines, joined and with white space normalised, are three or more "=" and nothing else.
bool isPageBreak(const QStringList& block)
{
    // Only a block that starts with "=" or with white space other than a space can be one.
    const QChar first = block.first().front();
    if (first != u'=' && !isWhite(first))
        return false;
    const QString text = normalizeWhitespace(block.join(u' '));
    if (text.size() < 3)
        return false;
    for (const QChar c : text) {
        if (c != u'=')
            return false;
    }
    return true;
}

// A line of one to six "#", or one "=", followed by white space: a section or synopsis standing alone.
bool isMarkerLine(QStringView line)
{
    qsizetype hashes = 0;
    while (hashes < line.size() && line[hashes] == u'#')
        ++hashes;
    if (hashes >= 1 && hashes <= 6)
        return hashes < line.size() && isPatternSpace(line[hashes]);
    return line.size() > 1 && line[0] == u'=' && isPatternSpace(line[1]);
}

bool isActPattern(const QString& upper)
{
    if (!upper.startsWith(u"ACT") && !upper.startsWith(u"TEASER") && !upper.startsWith(u"COLD OPEN"))
        return false;
    static const IcuRegex pattern = IcuRegex::builtIn(QStringLiteral("^(ACT|TEASER|COLD OPEN)\\b"));
    return searches(pattern, upper);
}

bool isShot(const QString& upper)
{
    static const QStringView prefixes[] = {u"ANGLE ON", u"CLOSE ON", u"CLOSE UP", u"INSERT", u"POV",
                                           u"PAN",      u"TRACKING", u"WIDE",     u"AERIAL", u"BACK TO",
                                           u"REVEAL",   u"SUPER:",   u"TITLE:"};
    for (const QStringView prefix : prefixes) {
        if (upper.startsWith(prefix))
            return true;
    }
    return false;
}

bool isListedTransition(const QString& upper)
{
    static const QStringView transitions[] = {u"CUT TO:",      u"FADE IN:",      u"FADE OUT.",    u"FADE TO:",
                                              u"DISSOLVE TO:", u"SMASH CUT TO:", u"MATCH CUT TO:"};
    for (const QStringView transition : transitions) {
        if (upper == transition)
            return true;
    }
    return false;
}

bool endsWithTo(const QString& upper)
{
    if (!upper.endsWith(u"TO:"))
        return false;
    return upper.size() == 3 || isPatternSpace(upper[upper.size() - 4]);
}

QString joinedFrom(const QStringList& block, qsizetype from)
{
    return block.mid(from).join(u' ');
}

// "===", or one to six "#" or one "=" followed by white space: a line that forms a block of its own.
bool standsAlone(QStringView line)
{
    return line == u"===" || isMarkerLine(line);
}

bool isParenthetical(QStringView text)
{
    const QStringView trimmed = trimSpaces(text);
    if (trimmed.size() < 3 || !trimmed.startsWith(u'(') || !trimmed.endsWith(u')'))
        return false;
    static const IcuRegex pattern = IcuRegex::builtIn(QStringLiteral("^\\(.+\\)$"));
    return searches(pattern, trimmed.toString());
}

// Whether a line can stand as a character cue before the following text.
bool isCharacterCue(const QString& cue, const QString& following)
{
    const QString c = cleanLine(cue);
    if (c.isEmpty() || cleanLine(following).isEmpty())
        return false;
    if (c.size() > 38 && characterCount(c) > 38)
        return false;
    const QChar last = c.back();
    if (last == u'.' || last == u'!' || last == u'?' || last == u':')
        return false;
    const QString upperCue = upper(c);
    return !matchesScenePattern(upperCue) && upperCue == c;
}

// A character and the lines under it: a parenthetical on the line after the cue, then the rest as one
// dialogue, whatever it holds.
QList<ScreenplayElement> characterBlock(const QStringList& block, const QString& cue,
                                        const std::optional<QString>& dual)
{
    QList<ScreenplayElement> made{element(cue, characterType, dual)};
    qsizetype dialogueStart = 1;
    if (isParenthetical(block[1])) {
        made.append(element(cleanLine(block[1]), parentheticalType, dual));
        dialogueStart = 2;
    }
    const QString dialogue = cleanLine(joinedFrom(block, dialogueStart));
    if (!dialogue.isEmpty())
        made.append(element(dialogue, dialogueType, dual));
    return made;
}

// An element made from the first line of a block, followed by the block's later lines as action.
QList<ScreenplayElement> withLaterLines(ScreenplayElement first, const QStringList& block)
{
    QList<ScreenplayElement> made{std::move(first)};
    if (block.size() > 1) {
        const QString rest = cleanLine(joinedFrom(block, 1));
        if (!rest.isEmpty())
            made.append(element(rest, actionType));
    }
    return made;
}

// The elements of one block (ids 0), given the last element made so far and the next block, if any.
QList<ScreenplayElement> parseBlock(const QStringList& block, const ScreenplayElement* previous,
                                    const QStringList* nextBlock)
{
    if (block.isEmpty())
        return {};
    const QString firstLine = cleanLine(block.first());
    const QString fullText = cleanLine(block.join(u' '));
    if (fullText.isEmpty())
        return {};

    const qsizetype caret = dualCaret(firstLine);
    const std::optional<QString> dual = caret >= 0 ? std::optional(rightSide) : std::nullopt;
    const QString cue = characterCue(caret >= 0 ? QStringView(firstLine).left(caret) : QStringView(firstLine));

    if (block.size() >= 2 && (firstLine.startsWith(u'@') || isCharacterCue(cue, joinedFrom(block, 1))))
        return characterBlock(block, cue, dual);
    if (firstLine.startsWith(u"/*"))
        return {element(withoutSuffix(withoutPrefix(fullText, u"/*"), u"*/"), QStringLiteral("note"))};
    if (firstLine.startsWith(u'~'))
        return {element(withoutPrefix(fullText, u"~"), QStringLiteral("lyrics"))};
    if (firstLine.startsWith(u'#')) {
        qsizetype hashes = 0;
        while (hashes < firstLine.size() && firstLine[hashes] == u'#')
            ++hashes;
        const QString type = QStringLiteral("outline-") + QString::number(qMin<qsizetype>(hashes, 3));
        return withLaterLines(element(withoutPrefix(firstLine, QStringView(firstLine).left(hashes)), type), block);
    }
    if (firstLine.startsWith(u'='))
        return {element(withoutPrefix(fullText, u"="), QStringLiteral("summary"))};
    if (firstLine.startsWith(u'!'))
        return {element(withoutPrefix(fullText, u"!"), actionType)};
    if (firstLine.startsWith(u'>') && fullText.endsWith(u'<'))
        return {element(withoutSuffix(withoutPrefix(fullText, u">"), u"<"), QStringLiteral("centered"))};
    if (firstLine.startsWith(u'>'))
        return withLaterLines(element(withoutPrefix(firstLine, u">"), transitionType), block);

    const QString& grouped = block.first();
    const QString upperText = upper(fullText);
    if (grouped.size() >= 2 && grouped[0] == u'.' && grouped[1] != u'.') {
        const SceneHeading parts = sceneHeadingParts(upperText);
        ScreenplayElement scene = element(parts.heading, sceneType);
        if (!parts.number.isEmpty())
            scene.setSceneNumber(parts.number);
        return {scene};
    }
    if (upperText.startsWith(u"END OF ACT"))
        return {element(upperText, QStringLiteral("end-of-act"))};
    if (isActPattern(upperText))
        return {element(upperText, QStringLiteral("new-act"))};
    if (upperText.startsWith(u"SEQUENCE"))
        return {element(upperText, QStringLiteral("sequence"))};
    if (const SceneHeading parts = sceneHeadingParts(upperText); matchesScenePattern(parts.heading)) {
        ScreenplayElement scene = element(parts.heading, sceneType);
        if (!parts.number.isEmpty())
            scene.setSceneNumber(parts.number);
        return {scene};
    }
    if (endsWithTo(upperText) || isListedTransition(upperText))
        return {element(upperText, transitionType)};
    if (isShot(upperText))
        return {element(upperText, QStringLiteral("shot"))};
    if (isParenthetical(fullText))
        return {element(fullText, parentheticalType, previous ? previous->dualDialogue() : std::nullopt)};
    if (firstLine.startsWith(u'@'))
        return {element(cue, characterType, dual)};
    if (previous && (previous->type() == characterType || previous->type() == parentheticalType))
        return {element(fullText, dialogueType, previous->dualDialogue())};
    if (isCharacterCue(cue, nextBlock ? normalizeWhitespace(nextBlock->join(u' ')) : QString()))
        return {element(cue, characterType, dual)};
    return {element(fullText, actionType)};
}

// Gives the dialogue block before a right-hand character the left side.
void markPreviousDialogueBlockAsDual(QList<ScreenplayElement>& elements)
{
    for (qsizetype i = elements.size() - 1; i >= 0; --i) {
        ScreenplayElement& candidate = elements[i];
        if (candidate.type() == dialogueType || candidate.type() == parentheticalType) {
            candidate.setDualDialogue(leftSide);
        } else if (candidate.type() == characterType) {
            candidate.setDualDialogue(leftSide);
            return;
        } else {
            return;
        }
    }
}

// The elements of blocks [from, to) (ids 0) read as if the text began at `from`, with, when asked, the
// number of elements made up to and including each block.
struct ParsedRun {
    QList<ScreenplayElement> elements;
    QList<qsizetype> blockEnds;
};

ParsedRun parseRun(const QList<QStringList>& blocks, qsizetype from, qsizetype to, bool countsBlocks)
{
    ParsedRun run;
    QList<ScreenplayElement>& elements = run.elements;
    if (countsBlocks)
        run.blockEnds.reserve(to - from);
    bool pendingPageBreak = false;
    for (qsizetype i = from; i < to; ++i) {
        QList<ScreenplayElement> made;
        if (isPageBreak(blocks[i]))
            pendingPageBreak = true;
        else
            made = parseBlock(blocks[i], elements.isEmpty() ? nullptr : &elements.last(),
                              i + 1 < blocks.size() ? &blocks[i + 1] : nullptr);
        if (!made.isEmpty()) {
            if (pendingPageBreak) {
                made.first().setPageBreakBefore(true);
                pendingPageBreak = false;
            }
            for (const ScreenplayElement& candidate : made) {
                if (candidate.type() == characterType && candidate.dualDialogue() == rightSide) {
                    markPreviousDialogueBlockAsDual(elements);
                    break;
                }
            }
            elements.append(std::move(made));
        }
        if (countsBlocks)
            run.blockEnds.append(elements.size());
    }
    return run;
}

// A long text is read in parts at once. A block reads the same at the start of a part as in the whole
// text when nothing before it bears on it: it is a scene heading (which never depends on the element
// before it and stops the reach of dual dialogue back), and the block before it makes an element (so no
// page break waits for it).
constexpr qsizetype blocksPerPart = 512;
constexpr qsizetype mostParts = 6;

bool startsAPart(const QList<QStringList>& blocks, qsizetype i)
{
    const QStringList& before = blocks[i - 1];
    if (isPageBreak(before) || cleanLine(before.join(u' ')).isEmpty())
        return false;
    const QStringList* next = i + 1 < blocks.size() ? &blocks[i + 1] : nullptr;
    const QList<ScreenplayElement> made = parseBlock(blocks[i], nullptr, next);
    return made.size() == 1 && made.first().type() == sceneType;
}

// The first block of each part, then the number of blocks.
QList<qsizetype> partStarts(const QList<QStringList>& blocks)
{
    const int threads = std::max(QThreadPool::globalInstance()->maxThreadCount(), 1);
    const qsizetype parts =
        std::clamp<qsizetype>(blocks.size() / blocksPerPart, 1, std::min<qsizetype>(threads, mostParts));
    QList<qsizetype> starts{0};
    for (qsizetype k = 1; k < parts; ++k) {
        // The first block from the even share on that can start a part, if one comes before the next share.
        const qsizetype end = blocks.size() * (k + 1) / parts;
        for (qsizetype i = std::max(blocks.size() * k / parts, starts.last() + 1); i < end; ++i) {
            if (startsAPart(blocks, i)) {
                starts.append(i);
                break;
            }
        }
    }
    starts.append(blocks.size());
    return starts;
}

} // namespace

QList<QStringList> groupBlocks(const QStringList& lines)
{
    QList<QStringList> blocks;
    QStringList current;
    const auto close = [&] {
        if (!current.isEmpty())
            blocks.append(std::exchange(current, {}));
    };
    for (const QString& line : lines) {
        const QStringView trimmed = trimSpaces(line);
        if (trimmed.isEmpty()) {
            close();
        } else if (standsAlone(trimmed)) {
            close();
            blocks.append(QStringList{trimmed.toString()});
        } else {
            current.append(trimmed.size() == line.size() ? line : trimmed.toString());
        }
    }
    close();
    return blocks;
}

QList<ScreenplayElement> parseBody(const QStringList& lines, qint64 startingID, QList<qsizetype>* blockEnds)
{
    const QList<QStringList> blocks = groupBlocks(lines);
    const QList<qsizetype> starts = partStarts(blocks);
    const qsizetype parts = starts.size() - 1;
    std::vector<ParsedRun> runs(parts);
    // Every part after the first on the pool; a part no pool thread has started by the time it is
    // wanted is read here, so that a busy pool never holds the reading up.
    struct Task {
        QSemaphore done;
        std::unique_ptr<QRunnable> run;
    };
    std::vector<Task> tasks(parts);
    QThreadPool* pool = QThreadPool::globalInstance();
    for (qsizetype k = 1; k < parts; ++k) {
        tasks[k].run.reset(QRunnable::create([&, k] {
            runs[k] = parseRun(blocks, starts[k], starts[k + 1], blockEnds != nullptr);
            tasks[k].done.release();
        }));
        tasks[k].run->setAutoDelete(false);
        pool->start(tasks[k].run.get());
    }
    runs[0] = parseRun(blocks, 0, starts[1], blockEnds != nullptr);
    for (qsizetype k = 1; k < parts; ++k) {
        if (pool->tryTake(tasks[k].run.get()))
            tasks[k].run->run();
        tasks[k].done.acquire();
    }

    QList<ScreenplayElement> elements = std::move(runs[0].elements);
    if (blockEnds) {
        blockEnds->reserve(blocks.size());
        blockEnds->append(runs[0].blockEnds);
    }
    for (qsizetype k = 1; k < parts; ++k) {
        if (blockEnds) {
            for (const qsizetype end : runs[k].blockEnds)
                blockEnds->append(elements.size() + end);
        }
        elements.append(std::move(runs[k].elements));
    }
    for (qsizetype k = 0; k < elements.size(); ++k)
        elements[k].setId(startingID + k);
    return elements;
}

} // namespace FountainElementRules
