#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>

class QTextEdit;

// Stamps, on the machine's monotonic clock, the first paint of a text view that shows each word matching a
// pattern: for many writers typing at once, where one awaited paint at a time would hold up the commands.
// Only the blocks changed since the last paint are read again.
class SharedHarnessWordPaints final : public QObject {
public:
    SharedHarnessWordPaints(QTextEdit* view, const QRegularExpression& pattern);

    // Every word stamped so far, "word=stamp" separated by spaces, in the order they were painted.
    QString painted() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QTextEdit> m_view;
    QRegularExpression m_pattern;
    QHash<QString, qint64> m_stamps;
    QStringList m_order;
    QHash<int, QString> m_readTexts; // block number -> its text when last read
};
