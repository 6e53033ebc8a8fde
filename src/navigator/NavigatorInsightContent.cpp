/*
 * Turns insights into either one message or table rows, never both. The switch is tested first, so
 * insights passed in while it is off are ignored.
 */
#include "navigator/NavigatorInsightContent.h"

NavigatorInsightContent NavigatorInsightContent::make(const QList<NavigatorInsight>& insights, bool intelligenceEnabled)
{
    NavigatorInsightContent content;
    if (!intelligenceEnabled) {
        content.message = QStringLiteral("Intelligence is off. Turn it on in Settings › General.");
        return content;
    }
    if (insights.isEmpty()) {
        content.message = QStringLiteral("Nothing to flag right now.");
        return content;
    }
    // An insight that points at three elements gets "3" as its last cell.
    for (const NavigatorInsight& insight : insights)
        content.rows.append({insight.title, insight.detail, QString::number(insight.elementIDs.size())});
    return content;
}
