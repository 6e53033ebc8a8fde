/*
 * Takes one context retain and one value protection for each non-empty handle and gives both back
 * in release(). Copies go through the protecting constructor, while moves hand the pair over and
 * null the source, so nothing is given back twice.
 */
#include "platform/JavaScriptValue.h"

#include <JavaScriptCore/JavaScript.h>

#include <utility>

JavaScriptValue::JavaScriptValue(OpaqueJSContext* context, const OpaqueJSValue* value)
{
    if (!context || !value)
        return;
    // The context is retained too, so a handle may outlive its host.
    m_context = JSGlobalContextRetain(context);
    m_value = value;
    JSValueProtect(m_context, m_value);
}

JavaScriptValue::JavaScriptValue(const JavaScriptValue& other)
    : JavaScriptValue(other.m_context, other.m_value)
{}

JavaScriptValue::JavaScriptValue(JavaScriptValue&& other) noexcept
    : m_context(std::exchange(other.m_context, nullptr))
    , m_value(std::exchange(other.m_value, nullptr))
{}

JavaScriptValue& JavaScriptValue::operator=(const JavaScriptValue& other)
{
    // The temporary takes its own protection before the move assignment drops the old value.
    if (this != &other)
        *this = JavaScriptValue(other);
    return *this;
}

JavaScriptValue& JavaScriptValue::operator=(JavaScriptValue&& other) noexcept
{
    if (this != &other) {
        release();
        m_context = std::exchange(other.m_context, nullptr);
        m_value = std::exchange(other.m_value, nullptr);
    }
    return *this;
}

JavaScriptValue::~JavaScriptValue()
{
    release();
}

void JavaScriptValue::release()
{
    if (!m_value)
        return;
    // Unprotecting needs a live context, so the context is released after it.
    JSValueUnprotect(m_context, m_value);
    JSGlobalContextRelease(m_context);
    m_context = nullptr;
    m_value = nullptr;
}
