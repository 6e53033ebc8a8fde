// The element rules of Fountain as this program reads it: which markers it honours, how a character cue
// without a marker is recognised, and what each block becomes. No line of the text is dropped and none
// changes case but headings: the later lines of a block whose first line makes an element of its own are
// read as a paragraph of their own.
#include "formats/fountain/FountainElementRules.h"

#include "formats/FormatsLogging.h"
#include "formats/fountain/FountainBlocks.h"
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
using FountainBlocks::Block;

namespace FountainElementRules {

namespace {

constexpr ElementType sceneType = ElementType::Scene;
constexpr ElementType actionType = ElementType::Action;
constexpr ElementType characterType = ElementType::Character;
constexpr ElementType parentheticalType = ElementType::Parenthetical;
constexpr ElementType dialogueType = ElementType::Dialogue;
constexpr ElementType transitionType = ElementType::Transition;
const DualDialogueSideWord rightSide(DualDialogueSide::Right);
const DualDialogueSideWord leftSide(DualDialogueSide::Left);

bool searches(const IcuRegex& pattern, const QString& text)
{
    const auto found = pattern.hasMatch(text);
    if (!found) {
        qCWarning(lcFormats) << "Fountain pattern" << pattern.pattern() << "failed:" << found.error().message;
        return false;
    }
    return *found;
}

ScreenplayElement element(const QString& text, ElementType type,
                          const std::optional<DualDialogueSideWord>& dualDialogue = {})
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

// Whether a block's lines, joined and with white space normalised, are three or more "=" and nothing else.
bool isPageBreak(const Block& paragraph)
{
    if (paragraph.comment)
        return false;
    const QStringList& block = paragraph.lines;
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

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Whether the text begins with the word or words of `prefix`, in the case given: "PAN" begins "PAN LEFT"
// and not "PANIC" or "Pan left".
bool beginsWithWords(QStringView text, QStringView prefix)
{
    if (!text.startsWith(prefix))
        return false;
    return text.size() == prefix.size() || !isWordCharacter(prefix.back()) || !isWordCharacter(text[prefix.size()]);
}

bool beginsWithAny(QStringView text, std::initializer_list<QStringView> prefixes)
{
    for (const QStringView prefix : prefixes) {
        if (beginsWithWords(text, prefix))
            return true;
    }
    return false;
}

bool isActLine(QStringView text)
{
    return beginsWithAny(text, {u"ACT", u"TEASER", u"COLD OPEN"});
}

bool isShot(QStringView text)
{
    return beginsWithAny(text,
                         {u"ANGLE ON", u"CLOSE ON", u"CLOSE UP", u"INSERT", u"POV", u"PAN", u"TRACKING", u"WIDE",
                          u"AERIAL", u"BACK TO", u"REVEAL", u"SUPER:", u"TITLE:"});
}

bool isListedTransition(QStringView text)
{
    static const QStringView transitions[] = {u"CUT TO:",      u"FADE IN:",      u"FADE OUT.",    u"FADE TO:",
                                              u"DISSOLVE TO:", u"SMASH CUT TO:", u"MATCH CUT TO:"};
    for (const QStringView transition : transitions) {
        if (text == transition)
            return true;
    }
    return false;
}

bool endsWithTo(const QString& text)
{
    if (!text.endsWith(u"TO:"))
        return false;
    return text.size() == 3 || isPatternSpace(text[text.size() - 4]);
}

// A transition without a marker is a line in capitals: "CUT TO:", never "and we cut to:".
bool isTransitionLine(const QString& text)
{
    return (endsWithTo(text) || isListedTransition(text)) && upper(text) == text;
}

QString joinedFrom(const QStringList& lines, qsizetype from, qsizetype to = -1)
{
    if (to < 0)
        to = lines.size();
    if (to - from == 1)
        return lines[from];
    return lines.mid(from, to - from).join(u' ');
}

bool isParenthetical(QStringView text)
{
    const QStringView trimmed = trimSpaces(text);
    if (trimmed.size() < 3 || !trimmed.startsWith(u'(') || !trimmed.endsWith(u')'))
        return false;
    static const IcuRegex pattern = IcuRegex::builtIn(QStringLiteral("^\\(.+\\)$"));
    return searches(pattern, trimmed.toString());
}

bool holdsLetter(QStringView text)
{
    for (const QChar c : text) {
        if (c.isLetter())
            return true;
    }
    return false;
}

// Whether a line (cleaned, without a dual caret) can stand as a character cue above a line of dialogue.
// The name decides: it holds a letter and no lower-case one, however long; an extension after it ("(on
// the radio)") may be in any case, and the cue may end in any character but a colon.
bool isCharacterCue(const QString& cue)
{
    if (cue.isEmpty() || cue.endsWith(u':'))
        return false;
    const qsizetype paren = cue.indexOf(u'(');
    const QString name = (paren >= 0 ? trimSpaces(QStringView(cue).left(paren)) : QStringView(cue)).toString();
    if (!holdsLetter(name) || upper(name) != name)
        return false;
    // Only extensions follow the name: "(V.O.) (cont'd)", not "(28), sits at a table".
    for (qsizetype at = paren; at >= 0 && at < cue.size();) {
        if (cue[at] != u'(')
            return false;
        const qsizetype close = cue.indexOf(u')', at);
        if (close < 0)
            return false;
        at = close + 1;
        while (at < cue.size() && isSpace(cue[at]))
            ++at;
    }
    return !matchesScenePattern(upper(cue));
}

// A forced scene heading: one "." before anything but another "." or white space (".45 CALIBER",
// ".FLASHBACK"); "...and then" and ". . ." are text.
bool isForcedHeading(const QString& grouped)
{
    return grouped.size() >= 2 && grouped[0] == u'.' && grouped[1] != u'.' && !isWhite(grouped[1]);
}

ScreenplayElement sceneElement(const QString& text)
{
    const SceneHeading parts = sceneHeadingParts(upper(text));
    ScreenplayElement scene = element(parts.heading, sceneType);
    if (!parts.number.isEmpty())
        scene.setSceneNumber(parts.number);
    return scene;
}

// A character and its speech: each line in parentheses (or a run of lines from "(" to ")") is a
// parenthetical, and the lines between them are dialogue, one for each run of lines between Fountain's
// blank lines (two spaces). Takes the rest of the block.
qsizetype readSpeech(const QStringList& lines, qsizetype from, const QString& cue,
                     const std::optional<DualDialogueSideWord>& dual, QList<ScreenplayElement>& out)
{
    out.append(element(cue, characterType, dual));
    qsizetype dialogueFrom = -1;
    const auto flush = [&](qsizetype to) {
        if (dialogueFrom < 0)
            return;
        if (QString dialogue = cleanLine(joinedFrom(lines, dialogueFrom, to)); !dialogue.isEmpty())
            out.append(element(dialogue, dialogueType, dual));
        dialogueFrom = -1;
    };
    for (qsizetype i = from + 1; i < lines.size(); ++i) {
        // Fountain's blank line inside a speech parts two dialogues.
        if (lines[i].isEmpty()) {
            flush(i);
            continue;
        }
        if (lines[i].startsWith(u'(')) {
            qsizetype end = isParenthetical(lines[i]) ? i : -1;
            for (qsizetype j = i + 1; end < 0 && j < lines.size() && !lines[j].startsWith(u'('); ++j) {
                if (lines[j].endsWith(u')'))
                    end = j;
            }
            if (end >= 0) {
                flush(i);
                out.append(element(cleanLine(joinedFrom(lines, i, end + 1)), parentheticalType, dual));
                i = end;
                continue;
            }
        }
        if (dialogueFrom < 0)
            dialogueFrom = i;
    }
    flush(lines.size());
    return lines.size();
}

// Reads the block's lines from `from`, appending what they make, and returns where reading goes on. A
// marker or a heading, transition or shot takes its own line, and the lines under it are read again as a
// paragraph of their own; every other element takes the rest of the block.
qsizetype readLines(const QStringList& lines, qsizetype from, const ScreenplayElement* previous,
                    const QString* nextText, QList<ScreenplayElement>& out)
{
    const QString& grouped = lines[from];
    const QString first = cleanLine(grouped);
    const qsizetype end = lines.size();
    // A lone "." is an empty forced heading, which is nothing.
    if (first.isEmpty() || grouped == u".")
        return from + 1;
    const bool more = from + 1 < end;
    const auto fullText = [&] { return cleanLine(joinedFrom(lines, from)); };

    const qsizetype caret = dualCaret(first);
    const std::optional<DualDialogueSideWord> dual = caret >= 0 ? std::optional(rightSide) : std::nullopt;
    const QString cueLine = caret >= 0 ? trimSpaces(QStringView(first).left(caret)).toString() : first;

    if (first.startsWith(u'@')) {
        // "@" keeps the name as typed ("@McCLANE").
        const QString cue = trimSpaces(QStringView(cueLine).sliced(1)).toString();
        if (more)
            return readSpeech(lines, from, cue, dual, out);
        out.append(element(cue, characterType, dual));
        return end;
    }
    if (first.startsWith(u"/*")) {
        out.append(element(withoutSuffix(withoutPrefix(fullText(), u"/*"), u"*/"), ElementType::Note));
        return end;
    }
    if (first.startsWith(u'~')) {
        // Each "~" line is a lyric line; the lines between them are action.
        for (qsizetype i = from; i < end;) {
            if (lines[i].startsWith(u'~')) {
                if (QString lyric = withoutPrefix(cleanLine(lines[i]), u"~"); !lyric.isEmpty())
                    out.append(element(lyric, ElementType::Lyrics));
                ++i;
                continue;
            }
            qsizetype next = i + 1;
            while (next < end && !lines[next].startsWith(u'~'))
                ++next;
            if (QString action = cleanLine(joinedFrom(lines, i, next)); !action.isEmpty())
                out.append(element(action, actionType));
            i = next;
        }
        return end;
    }
    if (first.startsWith(u"[[")) {
        // A paragraph that is one note and nothing else.
        const QString full = fullText();
        if (full.endsWith(u"]]") && full.indexOf(u"]]") == full.size() - 2 && full.lastIndexOf(u"[[") == 0) {
            out.append(element(withoutSuffix(withoutPrefix(full, u"[["), u"]]"), ElementType::Note));
            return end;
        }
    }
    if (first.startsWith(u'#')) {
        qsizetype hashes = 0;
        while (hashes < first.size() && first[hashes] == u'#')
            ++hashes;
        constexpr ElementType outlines[] = {ElementType::Outline1, ElementType::Outline2, ElementType::Outline3};
        const ElementType type = outlines[qMin<qsizetype>(hashes, 3) - 1];
        out.append(element(withoutPrefix(first, QStringView(first).left(hashes)), type));
        return from + 1;
    }
    if (first.startsWith(u'=')) {
        out.append(element(withoutPrefix(fullText(), u"="), ElementType::Summary));
        return end;
    }
    if (first.startsWith(u'!')) {
        out.append(element(withoutPrefix(fullText(), u"!"), actionType));
        return end;
    }
    if (first.startsWith(u'>')) {
        if (first.endsWith(u'<')) {
            // Centred lines, each with its own markers.
            qsizetype i = from;
            for (; i < end; ++i) {
                const QString line = cleanLine(lines[i]);
                if (!line.startsWith(u'>') || !line.endsWith(u'<'))
                    break;
                out.append(element(withoutSuffix(withoutPrefix(line, u">"), u"<"), ElementType::Centered));
            }
            return i;
        }
        if (const QString full = fullText(); full.endsWith(u'<')) {
            out.append(element(withoutSuffix(withoutPrefix(full, u">"), u"<"), ElementType::Centered));
            return end;
        }
        out.append(element(withoutPrefix(first, u">"), transitionType));
        return from + 1;
    }
    if (isForcedHeading(grouped)) {
        out.append(sceneElement(cleanLine(QStringView(grouped).sliced(1))));
        return from + 1;
    }
    // The speech's first line, past Fountain's blank lines.
    qsizetype speech = from + 1;
    while (speech < end && lines[speech].isEmpty())
        ++speech;
    if (speech < end && isCharacterCue(cueLine) && !cleanLine(lines[speech]).isEmpty())
        return readSpeech(lines, from, cueLine, dual, out);

    // Acts, sequences and shots are words in capitals, whole, and keep the case they were typed in.
    if (beginsWithWords(first, u"END OF ACT")) {
        out.append(element(first, ElementType::EndOfAct));
        return from + 1;
    }
    if (isActLine(first)) {
        out.append(element(first, ElementType::NewAct));
        return from + 1;
    }
    if (beginsWithWords(first, u"SEQUENCE")) {
        out.append(element(first, ElementType::Sequence));
        return from + 1;
    }
    if (const SceneHeading parts = sceneHeadingParts(upper(first)); matchesScenePattern(parts.heading)) {
        out.append(sceneElement(first));
        return from + 1;
    }
    if (isTransitionLine(first)) {
        out.append(element(first, transitionType));
        return from + 1;
    }
    if (isShot(first)) {
        out.append(element(first, ElementType::Shot));
        return from + 1;
    }
    const QString full = fullText();
    if (isParenthetical(full)) {
        out.append(element(full, parentheticalType, previous ? previous->dualDialogue() : std::nullopt));
        return end;
    }
    // Pasted text: the paragraph after a cue is its dialogue, and a cue may stand over a blank line.
    if (nextText && from == 0) {
        if (previous && (previous->type() == characterType || previous->type() == parentheticalType)) {
            out.append(element(full, dialogueType, previous->dualDialogue()));
            return end;
        }
        if (!more && !nextText->isEmpty() && isCharacterCue(cueLine)) {
            out.append(element(cueLine, characterType, dual));
            return end;
        }
    }
    out.append(element(full, actionType));
    return end;
}

// The elements of one block (ids 0), given the last element made so far and, for pasted text, the next
// block's text.
QList<ScreenplayElement> parseBlock(const Block& block, const ScreenplayElement* previous,
                                    const QString* nextText = nullptr)
{
    QList<ScreenplayElement> made;
    if (block.lines.isEmpty())
        return made;
    if (block.comment) {
        const QString text = cleanLine(block.lines.join(u' '));
        const bool bracketed = text.startsWith(u"[[");
        const QString inner = bracketed ? withoutSuffix(withoutPrefix(text, u"[["), u"]]")
                                        : withoutSuffix(withoutPrefix(text, u"/*"), u"*/");
        made.append(element(inner, ElementType::Note));
        return made;
    }
    for (qsizetype from = 0; from < block.lines.size();)
        from = readLines(block.lines, from, made.isEmpty() ? previous : &made.last(), nextText, made);
    return made;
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

ParsedRun parseRun(const QList<Block>& blocks, qsizetype from, qsizetype to, bool countsBlocks, Speech speech)
{
    ParsedRun run;
    QList<ScreenplayElement>& elements = run.elements;
    if (countsBlocks)
        run.blockEnds.reserve(to - from);
    bool pendingPageBreak = false;
    for (qsizetype i = from; i < to; ++i) {
        QList<ScreenplayElement> made;
        if (isPageBreak(blocks[i])) {
            pendingPageBreak = true;
        } else if (speech == Speech::OverParagraphs) {
            const QString next =
                i + 1 < blocks.size() ? normalizeWhitespace(blocks[i + 1].lines.join(u' ')) : QString();
            made = parseBlock(blocks[i], elements.isEmpty() ? nullptr : &elements.last(), &next);
        } else {
            made = parseBlock(blocks[i], elements.isEmpty() ? nullptr : &elements.last());
        }
        if (!made.isEmpty() && pendingPageBreak) {
            made.first().setPageBreakBefore(true);
            pendingPageBreak = false;
        }
        for (ScreenplayElement& candidate : made) {
            if (candidate.type() == characterType && candidate.dualDialogue() == rightSide)
                markPreviousDialogueBlockAsDual(elements);
            elements.append(std::move(candidate));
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

bool startsAPart(const QList<Block>& blocks, qsizetype i)
{
    const Block& before = blocks[i - 1];
    if (isPageBreak(before) || parseBlock(before, nullptr).isEmpty())
        return false;
    const QList<ScreenplayElement> made = parseBlock(blocks[i], nullptr);
    return !made.isEmpty() && made.first().type() == sceneType;
}

// The first block of each part, then the number of blocks.
QList<qsizetype> partStarts(const QList<Block>& blocks)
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

QList<ScreenplayElement> parseBody(const QStringList& lines, qint64 startingID, QList<qsizetype>* blockEnds,
                                   Speech speech)
{
    const QList<Block> blocks = FountainBlocks::group(lines);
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
            runs[k] = parseRun(blocks, starts[k], starts[k + 1], blockEnds != nullptr, speech);
            tasks[k].done.release();
        }));
        tasks[k].run->setAutoDelete(false);
        pool->start(tasks[k].run.get());
    }
    runs[0] = parseRun(blocks, 0, starts[1], blockEnds != nullptr, speech);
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

QList<ScreenplayElement> parseParagraph(const QString& paragraph)
{
    const QList<Block> blocks = FountainBlocks::group(paragraph.split(u'\n'));
    return parseRun(blocks, 0, blocks.size(), false, Speech::OnItsLines).elements;
}

} // namespace FountainElementRules
