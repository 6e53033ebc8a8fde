/*
 * Answers both consent questions from the window's switch, read afresh on each call.
 */
#include "analysis/NativeListenAndAnalysisConsent.h"

#include "window/DocumentWindowTools.h"

bool NativeSwitchConsent::isEnabled() const
{
    return m_switch && m_switch->isEnabled();
}

QCoro::Task<bool> NativeSwitchConsent::confirmForSending()
{
    co_return isEnabled();
}
