#pragma once

#include <QCoro/QCoroTask>

class ListenAndAnalysisSwitch;

// What the analysis model asks of the writer's Listen and Analysis opt-in before it sends script text. The
// Listen area keeps the real preferences (which also ask the account once per run); until it hands them
// in, the window's switch stands in, confirming whenever it is on.
class NativeListenAndAnalysisConsent {
public:
    virtual ~NativeListenAndAnalysisConsent() = default;
    virtual bool isEnabled() const = 0;
    // False when script text may not be sent now.
    virtual QCoro::Task<bool> confirmForSending() = 0;
};

// The stand-in over the window's switch; a missing switch means off.
class NativeSwitchConsent final : public NativeListenAndAnalysisConsent {
public:
    explicit NativeSwitchConsent(ListenAndAnalysisSwitch* toggle) : m_switch(toggle) {}
    bool isEnabled() const override;
    QCoro::Task<bool> confirmForSending() override;

private:
    ListenAndAnalysisSwitch* m_switch;
};
