// What the status bar of a script window says: where the caret is, whether the script is saved, and the
// zoom of the current view.
#include "window/ScreenplayDocumentView.h"

#include "editor/ScreenplayEditorSession.h"
#include "document/ScreenplayDocument.h"
#include "platform/PlatformWords.h"
#include "platform/PluralText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

bool isSceneHeading(const ScreenplayElement& element) { return element.type() == u"scene"; }

} // namespace

QStringList ScreenplayDocumentView::locationTexts() const
{
    if (m_session->viewMode() == NativeEditorViewMode::BeatBoard) {
        const ScreenplayElementList& elements = m_document ? m_document->model().elements
                                                              : ScreenplayElementList();
        const auto scenes = std::count_if(elements.begin(), elements.end(), isSceneHeading);
        return {QStringLiteral("Beat Board"), PluralText::count("%n scene(s)", scenes)};
    }
    return {QStringLiteral("Page ") + QString::number(m_session->currentPage()) + QStringLiteral(" of ")
                + QString::number(m_session->totalPages()),
            currentSceneLabel(), elementKindLabel(m_session->selectedElementType())};
}

QString ScreenplayDocumentView::currentSceneLabel() const
{
    const QString none = QStringLiteral("No scene");
    const std::optional<qint64> selected = m_session->selectedElementID();
    if (!selected || !m_document)
        return none;
    // The caret's scene is the last heading at or above its element, numbered among the headings.
    const ScreenplayElementList& elements = m_document->model().elements;
    const auto label = [&none](int number) { return number == 0 ? none : QStringLiteral("Scene ") + QString::number(number); };
    SceneCount& last = m_sceneCount;
    if (last.index >= 0 && last.index < elements.size() && last.index < last.elements.size()
        && elements[last.index].id() == *selected) {
        // The caret's element stands where it stood: the count changes by the headings that came or went
        // at or above it, place by place, among the lines that changed.
        int number = last.number;
        bool counted = true;
        for (qsizetype i = elements.sharedPrefix(last.elements); counted && i <= last.index;
             i = elements.sharedPrefixFrom(last.elements, i + 1)) {
            const ScreenplayElement& now = elements[i];
            const ScreenplayElement& then = last.elements.at(i);
            number += int(isSceneHeading(now)) - int(isSceneHeading(then));
            counted = i == last.index || now.id() != *selected; // an earlier line took the caret's id
        }
        if (counted) {
            last.elements = elements;
            last.number = number;
            return label(number);
        }
    }
    int number = 0;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (isSceneHeading(elements[i]))
            ++number;
        if (elements[i].id() == *selected) {
            last = {elements, i, number};
            return label(number);
        }
    }
    last = {};
    return none;
}

QString ScreenplayDocumentView::elementKindLabel(const QString& type)
{
    QString label = type;
    label.replace(u'-', u' ');
    bool wordStart = true;
    for (QChar& c : label) {
        if (c == u' ') {
            wordStart = true;
            continue;
        }
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return label;
}

QString ScreenplayDocumentView::saveStatusHelp() const
{
    if (!m_document)
        return {};
    if (m_document->isEdited())
        return withPlatformWords(
            QStringLiteral("Your changes are kept safe on this Mac and go into the file when you save."));
    if (const std::optional<QDateTime> saved = m_document->lastSuccessfulSaveAt()) {
        const QLocale locale;
        const QDateTime local = saved->toLocalTime();
        return QStringLiteral("Last successful save: ") + locale.toString(local.date(), QLocale::LongFormat)
               + QStringLiteral(" at ") + locale.toString(local.time(), locale.timeFormat(QLocale::ShortFormat));
    }
    if (m_document->filePath().isEmpty())
        return QStringLiteral("This screenplay has not been saved yet.");
    return withPlatformWords(QStringLiteral("This screenplay is saved on this Mac."));
}

double ScreenplayDocumentView::activeZoom() const
{
    return m_session->viewMode() == NativeEditorViewMode::BeatBoard ? m_session->beatBoardZoom() : m_session->zoom();
}

void ScreenplayDocumentView::setActiveZoom(double percent)
{
    if (m_session->viewMode() != NativeEditorViewMode::BeatBoard) {
        // The session keeps the editor zoom within its own range.
        if (std::isfinite(percent))
            m_session->setZoom(percent);
        return;
    }
    m_session->setBeatBoardZoom(std::isnan(percent) ? minimumBeatBoardZoom
                                                    : std::clamp(percent, minimumBeatBoardZoom, maximumBeatBoardZoom));
}
