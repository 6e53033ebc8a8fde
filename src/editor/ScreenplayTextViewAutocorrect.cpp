// Autocorrect in the text view: the word a typed character finishes, and the word before the caret when
// Return ends the paragraph.
#include "editor/AutocorrectBehavior.h"
#include "editor/AutocorrectPreferences.h"
#include "editor/ScreenplayEditorSession.h"
#include "editor/ScreenplayTextView.h"

#include <QTextBlock>
#include <QTextDocument>

std::optional<std::pair<ScreenplayTextRange, QString>>
ScreenplayTextView::autocorrection(ElementType type, ScreenplayTextRange range, const QString& typed) const
{
    const AutocorrectPreferences* preferences = m_session ? m_session->autocorrect() : nullptr;
    if (!preferences || range.length != 0 || !AutocorrectBehavior::corrects(type))
        return std::nullopt;
    // A word never spans a line break, so the caret's paragraph holds all of it.
    const QTextBlock block = document()->findBlock(int(std::min(range.location, textLength())));
    if (!block.isValid())
        return std::nullopt;
    const QString paragraph = block.text();
    const std::optional<AutocorrectBehavior::Range> word =
        AutocorrectBehavior::tokenRange(range.location - block.position(), paragraph, typed);
    if (!word)
        return std::nullopt;
    const std::optional<QString> replacement = AutocorrectBehavior::replacement(
        paragraph.mid(word->location, word->length), preferences->replaceTextAsYouType(), preferences->replacements());
    if (!replacement)
        return std::nullopt;
    return std::pair{ScreenplayTextRange{block.position() + word->location, word->length}, *replacement};
}

void ScreenplayTextView::autocorrectWordBeforeCaret()
{
    const ScreenplayTextRange selection = selectedRange();
    if (selection.length != 0)
        return;
    if (const auto correction = autocorrection(currentElementType(), selection, QStringLiteral(" ")))
        insertText(correction->second, correction->first);
}
