#pragma once

#include <QObject>

#include <memory>

class NativeScheduled;
class NativeSharedClock;

// One wait of the follow loop on the injected clock; end() finishes it early (the loop then stops).
class NativeAnalysisWait : public QObject {
    Q_OBJECT

public:
    NativeAnalysisWait(NativeSharedClock& clock, double seconds);
    ~NativeAnalysisWait() override;
    void end();

Q_SIGNALS:
    void ended();

private:
    std::shared_ptr<NativeScheduled> m_scheduled;
    bool m_ended = false;
};
