// The inline Script Assist suggestion: which completion the caret's paragraph is offered, its grey ghost
// text drawn after the caret, and taking it with Tab or Return.
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayEditorText.h"
#include "editor/ScreenplayTextView.h"
#include "editor/ScreenplayTextViewSpelling.h"
#include "editor/ScriptAssistGlyphRender.h"
#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayParagraph.h"
#include "layout/scriptassist/ScriptAssistEngine.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <limits>

// Keeps one optional completion in m_assistCompletion and shows its suffix as ghost text at the
// caret. refreshScriptAssist() asks the engine for a candidate, holds it back if it was dismissed
// at this spot, stores it and repaints. The glyph layout is built afresh for each measurement and
// each paint, so only the last painted rectangle is remembered, in m_assistSuggestionRect. That
// rectangle and the glyph origin are in unscaled view coordinates. Accepting replaces the
// paragraph's content, then clears and refreshes the offer.
QRectF ScriptAssistGlyphRender::bounds() const
{
    return layout ? layout->boundingRect().translated(origin) : QRectF();
}

std::optional<ScriptAssistCompletion> ScreenplayTextView::scriptAssistCompletionAtCaret() const
{
    const ScreenplayTextRange selection = selectedRange();
    if (!m_scriptAssistEnabled || selection.length != 0 || textLength() == 0)
        return std::nullopt;
    // Only at the end of the caret's paragraph.
    const QTextBlock block = document()->findBlock(int(std::min(selection.location, textLength())));
    // A block's length counts its paragraph end, hence the minus one: "KIR" at position 10 has
    // length 4, so only caret 13 passes. An empty paragraph has length 1 and passes at its own
    // position.
    if (!block.isValid() || selection.location != block.position() + block.length() - 1)
        return std::nullopt;
    if (!m_scriptAssistSettings.showWindow)
        return std::nullopt;
    return ScriptAssistEngine::completion(currentElementType(), ScreenplayEditorText::elementText(block.text()),
                                          m_documentElements, ScreenplayParagraph::elementId(block),
                                          m_scriptAssistSettings, intelligenceEnabled());
}

bool ScreenplayTextView::intelligenceEnabled() const
{
    const NativeIntelligencePreferences* preferences = m_session ? m_session->intelligence() : nullptr;
    // Without a session or preferences, intelligence counts as enabled.
    return !preferences || preferences->isEnabled();
}

void ScreenplayTextView::refreshScriptAssist()
{
    std::optional<ScriptAssistCompletion> next = scriptAssistCompletionAtCaret();
    // A dismissal holds only while both caret and paragraph text stay as recorded. The first
    // refresh that finds either changed, or a selection, forgets it, so returning to the same spot
    // later can offer the completion again.
    if (m_assistDismissed) {
        const ScreenplayTextRange selection = selectedRange();
        const QTextBlock block = document()->findBlock(int(std::min(selection.location, textLength())));
        if (selection.length == 0 && selection.location == m_assistDismissed->caret
            && block.text() == m_assistDismissed->text)
            next.reset();
        else
            m_assistDismissed.reset();
    }
    if (next == m_assistCompletion) {
        // The same completion in another place (another empty cue guessing the same name) still moves.
        if (m_assistCompletion) {
            const std::optional<ScriptAssistGlyphRender> render = scriptAssistGlyphRender();
            // The margin must match the one in invalidateScriptAssistSuggestion(), or the
            // rectangles would differ on every refresh and force a repaint each time.
            if ((render ? render->bounds().adjusted(-2, -2, 2, 2) : QRectF()) != m_assistSuggestionRect)
                invalidateScriptAssistSuggestion();
        }
        return;
    }
    const bool offered = m_assistCompletion.has_value();
    m_assistCompletion = std::move(next);
    invalidateScriptAssistSuggestion();
    // The cue's spelling depends on whether a completion is offered, not on which one, so only an
    // appearing or vanishing offer needs a recheck. It comes after the assignment because the
    // spelling filter reads the stored completion.
    if (offered != m_assistCompletion.has_value() && m_spelling)
        m_spelling->recheckCaretCue();
}

bool ScreenplayTextView::dismissScriptAssist()
{
    if (!m_assistCompletion)
        return false;
    const qsizetype caret = selectedRange().location;
    // Recorded before clearing, so that the next refreshScriptAssist() can recognise the same spot
    // and withhold the offer.
    m_assistDismissed = DismissedAssist{caret, document()->findBlock(int(std::min(caret, textLength()))).text()};
    clearScriptAssist();
    return true;
}

void ScreenplayTextView::clearScriptAssist()
{
    if (!m_assistCompletion)
        return;
    // Reset first: the invalidation below then finds nothing to render, repaints only the old area
    // and leaves a null rectangle.
    m_assistCompletion.reset();
    invalidateScriptAssistSuggestion();
    if (m_spelling)
        m_spelling->recheckCaretCue();
}

void ScreenplayTextView::invalidateScriptAssistSuggestion()
{
    const auto repaint = [this](const QRectF& area) {
        // Scales to viewport pixels and rounds outwards, so partly covered pixels are included: at
        // scale 1.5, a span from 11 to 32 becomes 16.5 to 48 and repaints from 16 to 48.
        viewport()->update(QRectF(area.topLeft() * m_scale, area.size() * m_scale).toAlignedRect());
    };
    // The old area has to be repainted before the rectangle is overwritten, or a moved ghost would
    // leave its former glyphs behind.
    if (!m_assistSuggestionRect.isNull())
        repaint(m_assistSuggestionRect);
    const std::optional<ScriptAssistGlyphRender> render = scriptAssistGlyphRender();
    m_assistSuggestionRect = render ? render->bounds().adjusted(-2, -2, 2, 2) : QRectF();
    if (!m_assistSuggestionRect.isNull())
        repaint(m_assistSuggestionRect);
}

QTextCharFormat ScreenplayTextView::scriptAssistDrawingAttributes() const
{
    // The character before the caret sets the look, so the ghost continues the text.
    const qsizetype caret = selectedRange().location;
    QTextCharFormat source = textCursor().charFormat();
    if (textLength() > 0 && caret >= 1) {
        QTextCursor before(document());
        before.setPosition(int(std::min(textLength(), caret)));
        source = before.charFormat();
    }
    QTextCharFormat attributes;
    const QTextCharFormat typeFormat = ScreenplayFormatting::textFormat(currentElementType(), false, false);
    // The font comes from the neighbouring text if it names families, then from the element type's
    // format, then from the screenplay default.
    if (source.hasProperty(QTextFormat::FontFamilies))
        attributes.setFont(source.font());
    else if (typeFormat.hasProperty(QTextFormat::FontFamilies))
        attributes.setFont(typeFormat.font());
    else
        attributes.setFont(ScreenplayFormatting::font());
    QColor colour = palette().color(QPalette::PlaceholderText);
    colour.setAlphaF(0.72f);
    attributes.setForeground(colour);
    if (source.hasProperty(QTextFormat::TextBaselineOffset))
        attributes.setBaselineOffset(source.baselineOffset());
    return attributes;
}

std::optional<std::pair<qreal, qreal>> ScreenplayTextView::scriptAssistDrawingAnchor() const
{
    const ScreenplayTextRange selection = selectedRange();
    if (selection.length != 0)
        return std::nullopt;
    const QRectF caret = selectedRangeRect();
    const qsizetype location = std::min(selection.location, textLength());
    const QTextBlock block = document()->findBlock(int(location));
    // On the baseline of the line that holds the character before the caret.
    if (location >= 1 && block.isValid() && location > block.position() && block.layout()) {
        const QTextLayout* layout = block.layout();
        // Looks up the character before the caret, relative to the block: caret 13 in a block at
        // 10 asks for position 2. At a wrap, the caret's own position could belong to the
        // following line.
        const QTextLine line = layout->lineForTextPosition(int(location - 1 - block.position()));
        if (line.isValid() && line.height() > 0)
            return std::pair{caret.left(), m_inset.y() + layout->position().y() + line.y() + line.ascent()};
    }
    // An empty paragraph: below the caret's top by the font's ascent.
    return std::pair{caret.left(), caret.top() + QFontMetricsF(scriptAssistDrawingAttributes().font()).ascent()};
}

std::optional<ScriptAssistGlyphRender> ScreenplayTextView::scriptAssistGlyphRender() const
{
    if (!m_assistCompletion || m_assistCompletion->suffix.isEmpty())
        return std::nullopt;
    const std::optional<std::pair<qreal, qreal>> anchor = scriptAssistDrawingAnchor();
    if (!anchor)
        return std::nullopt;
    const QTextCharFormat attributes = scriptAssistDrawingAttributes();
    auto layout = std::make_shared<QTextLayout>(m_assistCompletion->suffix, attributes.font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setFormats({{0, int(m_assistCompletion->suffix.size()), attributes}});
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        // With NoWrap and a width no suffix reaches, the single line created holds the whole
        // suffix.
        line.setLineWidth(std::numeric_limits<qreal>::max() / 4);
        line.setPosition({0, 0});
    }
    layout->endLayout();
    if (layout->lineCount() == 0 || layout->lineAt(0).textLength() == 0)
        return std::nullopt;
    const QTextLine first = layout->lineAt(0);
    const auto [x, baseline] = *anchor;
    ScriptAssistGlyphRender render;
    // The lines read above stay valid after the move, since the render now owns the same layout.
    render.layout = std::move(layout);
    // Shifts the layout so that its baseline lands on the anchor's: for baseline 112, line top 0
    // and ascent 12, the origin's y is 100.
    render.origin = {x - first.x(), baseline - (first.y() + first.ascent())};
    render.liveBaseline = baseline;
    render.ghostBaseline = render.origin.y() + first.y() + first.ascent();
    return render;
}

void ScreenplayTextView::paintScriptAssistSuggestion(QPainter& painter) const
{
    if (textCursor().hasSelection())
        return;
    // No scaling happens here, so the painter must already carry the view's scale.
    if (const std::optional<ScriptAssistGlyphRender> render = scriptAssistGlyphRender())
        render->layout->draw(&painter, render->origin);
}

bool ScreenplayTextView::acceptScriptAssistCompletion()
{
    if (!m_assistCompletion)
        return false;
    // Copied, so that the edits below do not rely on the stored completion surviving them.
    const ScriptAssistCompletion completion = *m_assistCompletion;
    const ScreenplayTextRange content = currentParagraphContentRange();
    // Replaces the paragraph's whole content rather than appending the suffix, so the letters
    // already typed take the replacement's form too.
    insertText(completion.replacement, content);
    // Content at 10 replaced by "KIRA" puts the caret at 14, ahead of the type change, which
    // applies to the current element.
    setSelectedRange({content.location + completion.replacement.size(), 0});
    if (completion.resultingType)
        setCurrentElementType(*completion.resultingType);
    clearScriptAssist();
    // The accepted offer is gone by now, so whatever the new text and type call for is stored as a
    // new one.
    refreshScriptAssist();
    return true;
}
