#pragma once
// The JavaScript values the package's module holds references to (its externrefs), for running the module
// without a JavaScript engine. Only what the module's imports can make or look at: undefined, null,
// booleans, numbers, big integers (64 bits each way), strings (UTF-16, as JavaScript's), symbols, plain
// objects, arrays, Uint8Arrays, dates and errors.
//
// An externref is a `WasmValue*`; the null externref is JavaScript's null. Values are counted references:
// containers hold their members, a call into the module holds what it made (`WasmHeap::Scope`), and each
// slot of the module's externref table holds its value (`qwWasmExternrefSet`).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class WasmValue {
public:
    enum class Kind : std::uint8_t {
        Undefined,
        Null,
        Boolean,
        Number,
        BigInt,
        String,
        Symbol,
        Object,
        Array,
        Bytes,
        Date,
        Error,
        Function
    };

    Kind kind() const { return m_kind; }
    bool isObject() const { return m_kind >= Kind::Object; }

    bool boolean() const { return m_boolean; }
    double number() const { return m_number; } // numbers, and dates as milliseconds since 1970
    __int128 bigInt() const { return m_rare ? m_rare->bigInt : 0; }
    const QString& string() const { return m_string; } // strings, a symbol's description, an error's message
    const QString& errorName() const;

    // Objects (and errors): own string-keyed properties in JavaScript's order: keys that are array indices
    // ascending, then the others as first set.
    const std::vector<std::pair<QString, WasmValue*>>& properties() const { return m_properties; }
    WasmValue* property(const QString& key) const;
    void setProperty(const QString& key, WasmValue* value);
    bool deleteProperty(const QString& key);

    // Arrays: elements (holes read as undefined).
    const std::vector<WasmValue*>& elements() const { return m_elements; }
    void setElement(std::size_t index, WasmValue* value);
    void push(WasmValue* value);
    void unshift(WasmValue* value);

    // Functions: native code the module may call (with `this` and its arguments).
    using Callable = std::function<WasmValue*(WasmValue* self, const std::vector<WasmValue*>& arguments)>;
    const Callable& callable() const;

    // Uint8Arrays.
    const QByteArray& bytes() const;
    QByteArray& bytes() { return rare().bytes; }

    void retain();
    void release();

    // Values made and not yet let go, on every thread (the four constants aside).
    static std::size_t liveValues();

private:
    friend class WasmHeap;
    explicit WasmValue(Kind kind);
    ~WasmValue();

    // What only big integers, Uint8Arrays, errors and functions hold, kept apart: the values a whole read
    // makes by the hundred thousand (strings, numbers, objects, arrays) stay small enough for the general
    // allocator's fast bins, which take them back without sorting and merging free neighbours.
    struct Rare {
        __int128 bigInt = 0;
        QString errorName;
        QByteArray bytes;
        Callable callable;
    };
    Rare& rare();

    Kind m_kind;
    bool m_boolean = false;
    bool m_static = false;
    std::uint32_t m_count = 0;
    double m_number = 0;
    QString m_string;
    std::vector<std::pair<QString, WasmValue*>> m_properties;
    std::vector<WasmValue*> m_elements;
    std::unique_ptr<Rare> m_rare;
};

class WasmHeap {
public:
    WasmHeap();
    ~WasmHeap();
    WasmHeap(const WasmHeap&) = delete;
    WasmHeap& operator=(const WasmHeap&) = delete;

    static WasmValue* undefined();
    static WasmValue* null() { return nullptr; }
    static WasmValue* boolean(bool value);

    // New values, held by the innermost scope (there must be one).
    WasmValue* number(double value);
    WasmValue* bigInt(__int128 value);
    WasmValue* string(QString value);
    WasmValue* symbol(QString description);
    WasmValue* object();
    WasmValue* array();
    WasmValue* bytes(QByteArray value);
    WasmValue* date(double milliseconds);
    WasmValue* error(QString name, QString message);
    WasmValue* function(WasmValue::Callable callable);

    // Holds every value made while it lives; calls nest.
    class Scope {
    public:
        explicit Scope(WasmHeap& heap);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        WasmHeap& m_heap;
        std::size_t m_mark;
    };

    // Holds `value` in the innermost scope too (nothing to hold for null and the constants): what a call
    // answers outlives the table slot it came out of.
    WasmValue* hold(WasmValue* value);

    // The module's externref table. A write of the module's takes a reference to the new value at once;
    // the value it replaced is let go here, once the call into the module is over, since the module may
    // still pass it on until it returns (this thread's writes).
    static void letGoOfReplaced();
    // Lets go of every value the table's slots hold, as the module is freed.
    static void letGoOfTable(void** slots, std::size_t count);

    // Room for this many values is kept between calls (the values a call holds, the table writes it
    // replaced); more is let go once the call is over.
    static constexpr std::size_t keptRoom = 16 * 1024;

private:
    WasmValue* made(WasmValue* value);

    std::vector<WasmValue*> m_scoped;
    std::size_t m_scopes = 0;
    friend class WasmValue;
};

// A write of the module into a slot of its externref table (WasmTableWrites.h): the slot holds `value`.
extern "C" void qwWasmExternrefSet(void** slot, void* value);

// JavaScript's operators and conversions on these values, as the imports need them.
namespace WasmJs {
// String(value); nothing for values whose conversion would call code (never the case here) .
QString toString(const WasmValue* value);
// The key a value names as a property key (ToPropertyKey): strings and numbers as their text; a symbol as
// a key no string can be (symbols of one description are one symbol: Symbol.for's).
QString propertyKey(const WasmValue* value);
bool isSymbolKey(const QString& key);
bool looseEquals(const WasmValue* a, const WasmValue* b);
// a < b with JavaScript's rules for numbers, big integers and strings; nothing where JavaScript would
// throw or convert objects.
std::optional<bool> lessThan(const WasmValue* a, const WasmValue* b);
// JSON.stringify; nothing for undefined (and for values JSON.stringify would refuse).
std::optional<QString> stringify(const WasmValue* value);
// The number as JavaScript writes it (Number.prototype.toString with radix 10).
QString numberText(double value);
} // namespace WasmJs
