#pragma once

struct OpaqueJSContext;
struct OpaqueJSValue;

// A JavaScript value kept alive across calls: while a handle lives, the garbage collector keeps its
// value and the context it belongs to. Copies share the value; an empty handle holds nothing. Only
// the host that made a handle accepts it back.
class JavaScriptValue {
public:
    JavaScriptValue() = default;
    // Protects `value` of `context` (a global context); for code that talks to the engine directly.
    JavaScriptValue(OpaqueJSContext* context, const OpaqueJSValue* value);
    JavaScriptValue(const JavaScriptValue& other);
    JavaScriptValue(JavaScriptValue&& other) noexcept;
    JavaScriptValue& operator=(const JavaScriptValue& other);
    JavaScriptValue& operator=(JavaScriptValue&& other) noexcept;
    ~JavaScriptValue();

    bool isEmpty() const { return m_value == nullptr; }
    OpaqueJSContext* context() const { return m_context; }
    const OpaqueJSValue* value() const { return m_value; }

private:
    void release();

    OpaqueJSContext* m_context = nullptr;
    const OpaqueJSValue* m_value = nullptr;
};
