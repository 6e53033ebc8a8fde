#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class ScreenplayElement;

// What the Worth a Look table reads of one writing insight: the elements it points at, what was noticed
// and why it might matter.
struct NavigatorInsight {
    QList<qint64> elementIDs;
    QString title;
    QString detail;

    friend bool operator==(const NavigatorInsight&, const NavigatorInsight&) = default;
};

// Where the navigator takes its insights from: the insights switch and the insights of a script. The
// writing-insights area supplies one; it emits changed() when its switch moves. Main thread only.
class NavigatorInsightSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual bool isEnabled() const = 0;
    virtual QList<NavigatorInsight> insights(const QList<ScreenplayElement>& elements) const = 0;

Q_SIGNALS:
    void changed();
};

// What the Worth a Look table shows under its header: one message line, or one row of three cells per
// insight.
struct NavigatorInsightContent {
    std::optional<QString> message;
    QList<QStringList> rows;

    static NavigatorInsightContent make(const QList<NavigatorInsight>& insights, bool intelligenceEnabled);

    friend bool operator==(const NavigatorInsightContent&, const NavigatorInsightContent&) = default;
};
