// What the status bar of a script window says: where the caret is, whether the script is saved, and the
// zoom of the current view.
#include "window/ScreenplayDocumentView.h"

#include "editor/ScreenplayEditorSession.h"
#include "document/ScreenplayDocument.h"
#include "platform/PluralText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

bool isSceneHeading(const ScreenplayElement& element)
{
    return element.type() == ElementType::Scene;
}

int headingsIn(const ScreenplayElementList& elements)
{
    return int(std::count_if(elements.begin(), elements.end(), isSceneHeading));
}

} // namespace

void ScreenplayDocumentView::SceneCount::take(const ElementSplice& splice)
{
    const qsizetype removed = splice.before.size();
    if (count < 0 || splice.prefix + removed + splice.suffix != count) {
        *this = {};
        return;
    }
    count = splice.prefix + splice.after.size() + splice.suffix;
    const int moved = headingsIn(splice.after) - headingsIn(splice.before);
    if (headings >= 0)
        headings += moved;
    if (index < 0 || splice.prefix > index)
        return; // the caret's line and the lines above it are as they were
    if (splice.prefix + removed > index) {
        // The stretch holds the caret's line (a letter typed in it): the headings above the stretch,
        // then those of the lines put in down to the first with the caret's id.
        int above = number;
        for (qsizetype i = splice.prefix; i <= index; ++i)
            above -= int(isSceneHeading(splice.before[i - splice.prefix]));
        for (qsizetype j = 0; j < splice.after.size(); ++j) {
            above += int(isSceneHeading(splice.after[j]));
            if (splice.after[j].id() == id) {
                index = splice.prefix + j;
                number = above;
                return;
            }
        }
        index = -1; // the caret's line went: counted again where the caret goes
        return;
    }
    // An earlier line that took the caret's id would now be the caret's line.
    for (const ScreenplayElement& element : splice.after) {
        if (element.id() == id) {
            index = -1;
            return;
        }
    }
    index += splice.after.size() - removed;
    number += moved;
}

int ScreenplayDocumentView::sceneHeadings() const
{
    if (!m_document)
        return 0;
    const ScreenplayElementList& elements = m_document->model().elements;
    SceneCount& counted = m_sceneCount;
    if (counted.count != elements.size() || counted.headings < 0) {
        if (counted.count != elements.size())
            counted = {};
        counted.count = elements.size();
        counted.headings = headingsIn(elements);
    }
    return counted.headings;
}

QStringList ScreenplayDocumentView::locationTexts() const
{
    if (m_session->viewMode() == NativeEditorViewMode::BeatBoard)
        return {QStringLiteral("Beat Board"), PluralText::count("%n scene(s)", sceneHeadings())};
    return {QStringLiteral("Page ") + QString::number(m_session->currentPage()) + QStringLiteral(" of ")
                + QString::number(m_session->totalPages()),
            currentSceneLabel(), elementKindLabel(m_session->selectedElementType().text())};
}

QString ScreenplayDocumentView::currentSceneLabel() const
{
    const QString none = QStringLiteral("No scene");
    const std::optional<qint64> selected = m_session->selectedElementID();
    if (!selected || !m_document)
        return none;
    // The caret's scene is the last heading at or above its element, numbered among the headings.
    const ScreenplayElementList& elements = m_document->model().elements;
    const auto label = [&none](int number) {
        return number == 0 ? none : QStringLiteral("Scene ") + QString::number(number);
    };
    SceneCount& last = m_sceneCount;
    if (last.count == elements.size() && last.index >= 0 && last.index < elements.size() && last.id == *selected
        && elements[last.index].id() == *selected)
        return label(last.number);
    const int headings = last.count == elements.size() ? last.headings : -1;
    int number = 0;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (isSceneHeading(elements[i]))
            ++number;
        if (elements[i].id() == *selected) {
            last = {*selected, i, number, elements.size(), headings};
            return label(number);
        }
    }
    last = {0, -1, 0, elements.size(), headings};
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
        return QStringLiteral("Your changes are kept safe on this computer and go into the file when you save.");
    if (const std::optional<QDateTime> saved = m_document->lastSuccessfulSaveAt()) {
        const QLocale locale;
        const QDateTime local = saved->toLocalTime();
        return QStringLiteral("Last successful save: ") + locale.toString(local.date(), QLocale::LongFormat)
            + QStringLiteral(" at ") + locale.toString(local.time(), locale.timeFormat(QLocale::ShortFormat));
    }
    if (m_document->filePath().isEmpty())
        return QStringLiteral("This screenplay has not been saved yet.");
    return QStringLiteral("This screenplay is saved on this computer.");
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
