#pragma once

#include "library/LocalDocumentTimestampWake.h"

#include <QDateTime>
#include <QLabel>

#include <memory>
#include <optional>

class NativeSharedClock;

// A modification time that keeps its text current while it is on screen: it wakes only at the
// moment its text changes (at most once a minute in the first hour, once an hour in the first day,
// once a day in the first week, then never), not on a ticking timer. It adds no font or colour of
// its own. Main thread only.
class LocalDocumentTimestampLabel : public QLabel {
    Q_OBJECT

public:
    LocalDocumentTimestampLabel(const QDateTime& modifiedAt, std::shared_ptr<NativeSharedClock> clock,
                                QWidget* parent = nullptr);
    ~LocalDocumentTimestampLabel() override;

    QDateTime modifiedAt() const { return m_modifiedAt; }
    // A new time is described against the present the label already holds, until it next wakes.
    void setModifiedAt(const QDateTime& modifiedAt);

    // The moment taken as the present: when the label was made or last woke.
    QDateTime referenceDate() const { return m_referenceDate; }
    // Whether a wake-up is pending.
    bool isWaiting() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();
    void wake();

    LocalDocumentTimestampWake m_wake;
    QDateTime m_modifiedAt;
    QDateTime m_referenceDate;
    std::optional<QDateTime> m_nextRefresh;
};
