/*
 * Runs the cancel callback at most once: the atomic exchange lets only the first caller through.
 */
#include "platform/NativeScheduled.h"

NativeScheduled::NativeScheduled(std::function<void()> onCancel)
    : m_onCancel(std::move(onCancel))
{}

void NativeScheduled::cancel()
{
    if (m_cancelled.exchange(true, std::memory_order_acq_rel))
        return;
    if (m_onCancel)
        m_onCancel();
}
