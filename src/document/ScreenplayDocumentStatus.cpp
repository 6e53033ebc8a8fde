// What the writer may do with the script, the save-status text and the background recount of its stats.
#include "document/ScreenplayDocument.h"

#include "model/ScreenplayElementLines.h"
#include "platform/Async.h"

#include <QLocale>

NativeDocumentAccessPolicy ScreenplayDocument::accessPolicy() const
{
    return m_scriptStorage->accessPolicy(m_shareFreeze.isFrozen() || m_movingStorage);
}

bool ScreenplayDocument::canSaveCopy() const
{
    return m_scriptStorage->canSaveCopy(accessPolicy());
}

QString ScreenplayDocument::saveStatusText() const
{
    if (const std::optional<QString> label = m_scriptStorage->statusLabel())
        return *label;
    if (isEdited())
        return QStringLiteral("Edited");
    if (m_lastSuccessfulSaveAt)
        return QStringLiteral("Saved ")
            + QLocale().toString(m_lastSuccessfulSaveAt->toLocalTime().time(), QLocale::ShortFormat);
    if (m_filePath.isEmpty())
        return QStringLiteral("Not saved yet");
    return QStringLiteral("Saved locally");
}

bool ScreenplayDocument::seedMeasure(ScriptMeasure measure)
{
    if (m_measure.holdsElements() || !measure.isValid())
        return false;
    m_measure = std::move(measure);
    // A recount already running started from the empty measure: it must not put that one back.
    ++m_measureChanges;
    return true;
}

void ScreenplayDocument::recountStatsSoon()
{
    if (m_recountingStats) {
        m_recountAgain = true;
        return;
    }
    m_recountingStats = true;
    recount(m_model.elements, m_measure, m_measureChanges);
}

QCoro::Task<void> ScreenplayDocument::recount(ScreenplayElementList elements, ScriptMeasure measure,
                                              int measureChanges)
{
    struct Counted {
        QuirewellStats stats;
        ScriptMeasure measure;
    };
    QPointer<ScreenplayDocument> self(this);
    auto job = [elements, measure]() mutable {
        const QuirewellStats stats = measure.stats(elements);
        return Counted{stats, std::move(measure)};
    };
    // Named, never written inside a co_await: GCC 12 destroys a closure temporary there twice.
    auto counting = runInBackground(std::move(job));
    Counted counted = co_await counting;
    if (!self)
        co_return;

    m_recountingStats = false;
    // An edit measured the model meanwhile: its measure describes newer elements than this one.
    if (m_measureChanges == measureChanges) {
        m_measure = std::move(counted.measure);
        ++m_measureChanges;
    }
    // Counts of elements that have changed since would be stale; the stats are not an edit.
    if (sameLines(m_model.elements, elements) && m_model.stats != counted.stats) {
        m_model.stats = counted.stats;
        Q_EMIT changed();
    }
    if (std::exchange(m_recountAgain, false))
        recountStatsSoon();
}
