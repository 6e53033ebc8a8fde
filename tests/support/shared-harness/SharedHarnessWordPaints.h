#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QRegularExpression>
#include <QString>

#include <limits>
#include <optional>

class QTextDocument;
class QTextEdit;

// Stamps, on the machine's monotonic clock, the first paint of a text view that shows each word matching a
// pattern: for many writers typing at once, where one awaited paint at a time would hold up the commands.
// A word is shown by the paint that draws its line (or as soon as its line is placed out of the window's
// sight).
// Only the stretches of text changed since the last paint are read again, each apart from the others, so a
// paint costs what changed, not the length of the script nor the distance between two writers' lines.
class SharedHarnessWordPaints final : public QObject {
public:
    SharedHarnessWordPaints(QTextEdit* view, const QRegularExpression& pattern);

    // Every word stamped so far, "word=stamp" separated by spaces, in the order they were painted.
    QString painted() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QTextDocument* document);
    void lookOutOfSightSoon();
    // Stamps the words of the changed lines shown now: drawn by this paint, or out of the window's sight.
    void stampChanged(qint64 stamp, const std::optional<QRegion>& painted);
    static qint64 now();

    QPointer<QTextEdit> m_view;
    QPointer<QTextDocument> m_document;
    bool m_lookAsked = false;
    QRegularExpression m_pattern;
    QHash<QString, qint64> m_stamps;
    QStringList m_order;
    static constexpr qint64 WholeDocument = std::numeric_limits<int>::max();
    // A changed stretch, from and to as positions in the document as it is now.
    struct Stretch {
        qint64 from = 0;
        qint64 to = 0;
    };
    // The changed stretches, apart and in order.
    QList<Stretch> m_changed{Stretch{0, WholeDocument}};
    void noteChanged(Stretch stretch);
};
