/*
 * Implements counted JavaScript values that need no engine, together with the conversions and
 * comparisons the module's imports ask of them. A factory of WasmHeap gives a new value one
 * reference and lists it, and the closing Scope drops the references listed since it opened.
 * Containers and the externref table take references of their own, so a value stored there
 * outlives the scope. A table write queues the value it displaces on a list of its thread, which
 * letGoOfReplaced empties once the call is over. The WasmJs functions only read values and leave
 * the counts alone.
 */
#include "WasmHeap.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

WasmValue* staticValue(WasmValue* value)
{
    return value;
}

// An array index as JavaScript reads one from a key: digits without a leading zero, below 2^32 - 1.
std::optional<std::uint32_t> arrayIndex(const QString& key)
{
    // 4294967294, the highest index, has ten digits, so longer keys are refused unread and the sum
    // below cannot overflow 64 bits. "0" is an index, while "01" stays an ordinary key.
    if (key.isEmpty() || key.size() > 10 || (key.size() > 1 && key.front() == u'0'))
        return std::nullopt;
    std::uint64_t n = 0;
    for (QChar c : key) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + std::uint64_t(c.unicode() - u'0');
    }
    if (n >= 0xffffffffULL)
        return std::nullopt;
    return std::uint32_t(n);
}

QString bigIntText(__int128 value)
{
    if (value == 0)
        return QStringLiteral("0");
    const bool negative = value < 0;
    // The lowest 128-bit value has no positive counterpart, so negating it directly would
    // overflow. Adding one first keeps the negation in range, and the one is given back in
    // unsigned arithmetic: -5 becomes -4, then 4, then 5.
    unsigned __int128 magnitude = negative ? (unsigned __int128)(-(value + 1)) + 1 : (unsigned __int128)value;
    QString digits;
    while (magnitude > 0) {
        // The remainders come lowest digit first, hence the prepending. Zero would leave this loop
        // without a digit, which is why it is answered earlier.
        digits.prepend(QChar(u'0' + int(magnitude % 10)));
        magnitude /= 10;
    }
    return negative ? u'-' + digits : digits;
}

void quote(QString& out, const QString& text)
{
    out += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A proper surrogate pair is one character and is copied unescaped, both units at once.
        // The inner increment steps over the low half, which would otherwise be escaped as a lone
        // surrogate in the next round.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        switch (c.unicode()) {
        case u'"':
            out += u"\\\"";
            break;
        case u'\\':
            out += u"\\\\";
            break;
        case u'\b':
            out += u"\\b";
            break;
        case u'\f':
            out += u"\\f";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\t':
            out += u"\\t";
            break;
        default:
            if (c.unicode() < 0x20 || c.isSurrogate()) // a control character or a lone surrogate
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
            else
                out += c;
        }
    }
    out += u'"';
}

} // namespace

namespace {
// Atomic because values are made and freed on several threads and this one count covers them all.
std::atomic<std::size_t> liveCount{0};
}

// The reference count starts at zero here. WasmHeap::made raises it to one for the scope list,
// while the constants stay at zero and rely on m_static instead.
WasmValue::WasmValue(Kind kind)
    : m_kind(kind)
{
    ++liveCount;
}

std::size_t WasmValue::liveValues()
{
    return liveCount.load();
}

static_assert(sizeof(WasmValue) <= 104, "a value is to stay within the general allocator's fast bins");

// Made on first use, so only a value that writes a rare member pays for the allocation. The const
// readers below answer a shared empty object when there is none, so reading never allocates; the
// non-const bytes() goes through here and does.
WasmValue::Rare& WasmValue::rare()
{
    if (!m_rare)
        m_rare = std::make_unique<Rare>();
    return *m_rare;
}

const QString& WasmValue::errorName() const
{
    static const QString none;
    return m_rare ? m_rare->errorName : none;
}

const WasmValue::Callable& WasmValue::callable() const
{
    static const Callable none;
    return m_rare ? m_rare->callable : none;
}

const QByteArray& WasmValue::bytes() const
{
    static const QByteArray none;
    return m_rare ? m_rare->bytes : none;
}

WasmValue::~WasmValue()
{
    --liveCount;
    // A null pointer is a legitimate member, being JavaScript's null, so each one is checked
    // before its reference is dropped. Members nobody else holds are destroyed in turn.
    for (auto& [key, value] : m_properties)
        if (value)
            value->release();
    for (WasmValue* value : m_elements)
        if (value)
            value->release();
}

void WasmValue::retain()
{
    // The constants are shared by all threads, so their count must not be touched. The count of
    // other values is a plain integer: references to one value must not be taken or dropped by two
    // threads at the same time.
    if (!m_static)
        ++m_count;
}

void WasmValue::release()
{
    if (m_static)
        return;
    // The last reference destroys the value, so a caller may not use the pointer afterwards unless
    // it knows of another holder.
    if (--m_count == 0)
        delete this;
}

// A linear search. The answer is borrowed: no reference is taken, so it lasts only as long as this
// object or another holder keeps it. A property set to null answers a null pointer, a missing one
// the undefined constant.
WasmValue* WasmValue::property(const QString& key) const
{
    for (const auto& [name, value] : m_properties)
        if (name == key)
            return value;
    return WasmHeap::undefined();
}

void WasmValue::setProperty(const QString& key, WasmValue* value)
{
    // The new reference is taken before the old one is dropped. Setting a property to the value it
    // already has, with this object as the sole holder, would otherwise free the value just before
    // storing it.
    if (value)
        value->retain();
    for (auto& [name, old] : m_properties) {
        if (name == key) {
            if (old)
                old->release();
            // Overwriting in place keeps the key's position, as the order depends on when a key
            // was first set.
            old = value;
            return;
        }
    }
    // Array-index keys come first, ascending; the others keep the order they were first set in.
    if (const std::optional<std::uint32_t> index = arrayIndex(key)) {
        // Stops at the first ordinary key or larger index. With keys "2", "7", "b", a new "5" goes
        // before "7" and a new "9" before "b". An equal index cannot turn up, since the loop above
        // has already handled an existing key.
        auto at = std::find_if(m_properties.begin(), m_properties.end(), [&](const auto& p) {
            const std::optional<std::uint32_t> other = arrayIndex(p.first);
            return !other || *other > *index;
        });
        m_properties.insert(at, {key, value});
        return;
    }
    m_properties.emplace_back(key, value);
}

// Answers true for a missing key too, as JavaScript's delete does.
bool WasmValue::deleteProperty(const QString& key)
{
    auto at = std::find_if(m_properties.begin(), m_properties.end(), [&](const auto& p) { return p.first == key; });
    if (at == m_properties.end())
        return true;
    if (at->second)
        at->second->release();
    m_properties.erase(at);
    return true;
}

void WasmValue::setElement(std::size_t index, WasmValue* value)
{
    if (value)
        value->retain();
    // Writing index 3 of a one-element array makes its length 4, with undefined in the gap. The
    // filler is a constant, so the copies need no references of their own.
    if (index >= m_elements.size())
        m_elements.resize(index + 1, WasmHeap::undefined());
    if (WasmValue* old = m_elements[index])
        old->release();
    m_elements[index] = value;
}

void WasmValue::push(WasmValue* value)
{
    if (value)
        value->retain();
    m_elements.push_back(value);
}

void WasmValue::unshift(WasmValue* value)
{
    if (value)
        value->retain();
    m_elements.insert(m_elements.begin(), value);
}

WasmHeap::WasmHeap() = default;

WasmHeap::~WasmHeap()
{
    // Whatever was made or held while no scope was open has stayed in the list until now. Neither
    // made nor hold puts a null pointer there.
    for (WasmValue* value : m_scoped)
        value->release();
}

WasmValue* WasmHeap::undefined()
{
    // Initialised once, even when several threads arrive together. The constant is never freed, so
    // it takes itself out of the live count that its constructor raised.
    static WasmValue* value = [] {
        auto* v = new WasmValue(WasmValue::Kind::Undefined);
        v->m_static = true;
        --liveCount;
        return v;
    }();
    return staticValue(value);
}

WasmValue* WasmHeap::boolean(bool b)
{
    static WasmValue* values[2] = {nullptr, nullptr};
    // The static flag exists for its initialiser, which runs once and fills both entries before
    // any caller can index them.
    static const bool made = [] {
        for (int i = 0; i < 2; ++i) {
            values[i] = new WasmValue(WasmValue::Kind::Boolean);
            values[i]->m_boolean = i == 1;
            values[i]->m_static = true;
            --liveCount;
        }
        return true;
    }();
    (void)made;
    return values[b ? 1 : 0];
}

// The one reference counted here belongs to the scope list, not to the caller. Code that wants the
// value beyond the current scope has to retain it or put it in a container.
WasmValue* WasmHeap::made(WasmValue* value)
{
    value->m_count = 1;
    m_scoped.push_back(value);
    return value;
}

WasmValue* WasmHeap::number(double n)
{
    auto* v = new WasmValue(WasmValue::Kind::Number);
    v->m_number = n;
    return made(v);
}

WasmValue* WasmHeap::bigInt(__int128 n)
{
    auto* v = new WasmValue(WasmValue::Kind::BigInt);
    v->rare().bigInt = n;
    return made(v);
}

WasmValue* WasmHeap::string(QString text)
{
    auto* v = new WasmValue(WasmValue::Kind::String);
    v->m_string = std::move(text);
    return made(v);
}

WasmValue* WasmHeap::symbol(QString description)
{
    auto* v = new WasmValue(WasmValue::Kind::Symbol);
    v->m_string = std::move(description);
    return made(v);
}

WasmValue* WasmHeap::object()
{
    return made(new WasmValue(WasmValue::Kind::Object));
}

WasmValue* WasmHeap::array()
{
    return made(new WasmValue(WasmValue::Kind::Array));
}

WasmValue* WasmHeap::bytes(QByteArray data)
{
    auto* v = new WasmValue(WasmValue::Kind::Bytes);
    v->rare().bytes = std::move(data);
    return made(v);
}

WasmValue* WasmHeap::date(double milliseconds)
{
    auto* v = new WasmValue(WasmValue::Kind::Date);
    v->m_number = milliseconds;
    return made(v);
}

WasmValue* WasmHeap::function(WasmValue::Callable callable)
{
    auto* v = new WasmValue(WasmValue::Kind::Function);
    v->rare().callable = std::move(callable);
    return made(v);
}

WasmValue* WasmHeap::error(QString name, QString message)
{
    auto* v = new WasmValue(WasmValue::Kind::Error);
    v->rare().errorName = std::move(name);
    v->m_string = std::move(message);
    return made(v);
}

// The mark is the length of the list at opening. If three values are held already, the mark is 3,
// and two more made inside take places 3 and 4; closing releases just those two and cuts the list
// back to 3.
WasmHeap::Scope::Scope(WasmHeap& heap)
    : m_heap(heap)
    , m_mark(heap.m_scoped.size())
{
    ++heap.m_scopes;
}

WasmHeap::Scope::~Scope()
{
    // Scopes must close in the reverse order of their opening, since each one treats everything
    // past its mark as its own.
    --m_heap.m_scopes;
    for (std::size_t i = m_mark; i < m_heap.m_scoped.size(); ++i)
        m_heap.m_scoped[i]->release();
    m_heap.m_scoped.resize(m_mark);
    // The room a large call needed (a whole read of a long script holds hundreds of thousands of values,
    // MiBs of room) would stay for as long as the module lives; room for an ordinary call is kept.
    if (m_mark == 0 && m_heap.m_scoped.capacity() > keptRoom)
        std::vector<WasmValue*>().swap(m_heap.m_scoped);
}

WasmValue* WasmHeap::hold(WasmValue* value)
{
    // A value may stand in the list several times, as every entry has its own reference and is
    // released once.
    if (value && !value->m_static) {
        value->retain();
        m_scoped.push_back(value);
    }
    return value;
}

namespace {
// What this thread's table writes replaced, until the call into the module is over.
thread_local std::vector<WasmValue*> replaced;
} // namespace

void WasmHeap::letGoOfReplaced()
{
    // Letting go may free values whose members are let go in turn; none of that writes the table.
    std::vector<WasmValue*> values;
    // The list is emptied before anything is released, so no entry can be let go twice.
    values.swap(replaced);
    for (WasmValue* value : values)
        value->release();
    // Keeps the room for the next call, unless a large call needed far more than an ordinary one.
    if (replaced.empty() && values.capacity() <= keptRoom) {
        values.clear();
        replaced.swap(values);
    }
}

void WasmHeap::letGoOfTable(void** slots, std::size_t count)
{
    // Each slot is nulled before its value is released, so no slot is left pointing at a freed
    // value and a second pass over the table would release nothing.
    for (std::size_t i = 0; i < count; ++i)
        if (auto* value = static_cast<WasmValue*>(std::exchange(slots[i], nullptr)))
            value->release();
    letGoOfReplaced();
}

extern "C" void qwWasmExternrefSet(void** slot, void* value)
{
    // The displaced value's reference moves from the slot to the list without a change of count.
    // Writing A over A therefore balances: the count rises from 1 to 2, and emptying the list
    // brings it back to 1. The slot must hold null or a counted value beforehand, never
    // uninitialised memory.
    auto* now = static_cast<WasmValue*>(value);
    if (now)
        now->retain();
    if (auto* was = static_cast<WasmValue*>(*slot))
        replaced.push_back(was);
    *slot = now;
}

namespace WasmJs {

QString numberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    // Negative zero compares equal to zero as well, so both give "0" without a sign, as in
    // JavaScript.
    if (value == 0)
        return QStringLiteral("0");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    // The shortest digits that read back as the same number, then JavaScript's layout of them.
    char buffer[64];
    // The sign is left off here and put back at the end, so the layouts below deal with digits
    // alone. Without a precision, to_chars writes the fewest digits that round-trip, well within
    // 64 characters.
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    (void)ec;
    const std::string text(buffer, end);
    const std::size_t e = text.find('e');
    std::string digits = text.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    // 1234.5 arrives as "1.2345e+03": the digits are "12345", the exponent 3, k is 5 and n, the
    // place of the decimal point, is 4.
    const int exponent = std::stoi(text.substr(e + 1)); // value = 0.d1d2... * 10^(exponent + 1)
    const int k = int(digits.size());
    const int n = exponent + 1;
    std::string out;
    // A whole number is padded with zeros up to 21 digits: 1e20 has n = 21 and is written out in
    // full, while 1e21 has n = 22 and falls through to "1e+21".
    if (k <= n && n <= 21) {
        out = digits + std::string(std::size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: with n = 4, "12345" becomes "1234.5".
        out = digits.substr(0, std::size_t(n)) + '.' + digits.substr(std::size_t(n));
    } else if (-6 < n && n <= 0) {
        // 0.00012 has digits "12" and n = -3, giving "0." then "000" then "12". The smallest power
        // of ten written this way is 0.000001, with n = -5; 1e-7 takes the exponent form.
        out = "0." + std::string(std::size_t(-n), '0') + digits;
    } else {
        const int shown = n - 1;
        out = digits.substr(0, 1);
        if (k > 1)
            out += '.' + digits.substr(1);
        out += 'e';
        out += shown < 0 ? '-' : '+';
        out += std::to_string(std::abs(shown));
    }
    return (value < 0 ? QStringLiteral("-") : QString()) + QString::fromLatin1(out);
}

QString toString(const WasmValue* value)
{
    if (!value)
        return QStringLiteral("null");
    switch (value->kind()) {
    case WasmValue::Kind::Undefined:
        return QStringLiteral("undefined");
    case WasmValue::Kind::Null:
        return QStringLiteral("null");
    case WasmValue::Kind::Boolean:
        return value->boolean() ? QStringLiteral("true") : QStringLiteral("false");
    case WasmValue::Kind::Number:
        return numberText(value->number());
    case WasmValue::Kind::BigInt:
        return bigIntText(value->bigInt());
    case WasmValue::Kind::String:
        return value->string();
    case WasmValue::Kind::Symbol:
        return u"Symbol(" + value->string() + u')';
    case WasmValue::Kind::Object:
        return QStringLiteral("[object Object]");
    case WasmValue::Kind::Array: {
        QStringList parts;
        // Null and undefined elements leave an empty place and nested arrays run into the outer
        // list: [1, null, [2, 3]] gives "1,,2,3".
        for (const WasmValue* element : value->elements())
            parts.append(!element || element->kind() == WasmValue::Kind::Undefined ? QString() : toString(element));
        return parts.join(u',');
    }
    case WasmValue::Kind::Bytes: {
        QStringList parts;
        // Plain char may be signed, so without the cast the byte 0xFF would read as -1 instead of
        // 255.
        for (char byte : value->bytes())
            parts.append(QString::number(quint8(byte)));
        return parts.join(u',');
    }
    case WasmValue::Kind::Date:
        return QStringLiteral("[object Date]");
    case WasmValue::Kind::Error:
        return value->string().isEmpty() ? value->errorName() : value->errorName() + u": " + value->string();
    case WasmValue::Kind::Function:
        return QStringLiteral("function () { [native code] }");
    }
    return {};
}

// Since other values go by their text, the number 1 and the string "1" name the same property, and
// setProperty sorts both as an array index.
QString propertyKey(const WasmValue* value)
{
    if (value && value->kind() == WasmValue::Kind::Symbol)
        return QChar(0xffff) + value->string();
    return toString(value);
}

bool isSymbolKey(const QString& key)
{
    return key.startsWith(QChar(0xffff));
}

namespace {

// Two kinds of failure are kept apart: NaN for what converts but is no number, such as undefined
// or "abc", and nothing for big integers, symbols and objects, which callers must handle
// themselves. Blank strings and null count as 0.
std::optional<double> toNumber(const WasmValue* v)
{
    if (!v)
        return 0.0;
    switch (v->kind()) {
    case WasmValue::Kind::Undefined:
        return std::numeric_limits<double>::quiet_NaN();
    case WasmValue::Kind::Null:
        return 0.0;
    case WasmValue::Kind::Boolean:
        return v->boolean() ? 1.0 : 0.0;
    case WasmValue::Kind::Number:
        return v->number();
    case WasmValue::Kind::String: {
        const QString text = v->string().trimmed();
        if (text.isEmpty())
            return 0.0;
        bool ok = false;
        const double n = text.toDouble(&ok);
        return ok ? n : std::numeric_limits<double>::quiet_NaN();
    }
    default:
        return std::nullopt;
    }
}

bool isNullish(const WasmValue* v)
{
    return !v || v->kind() == WasmValue::Kind::Undefined || v->kind() == WasmValue::Kind::Null;
}

} // namespace

bool looseEquals(const WasmValue* a, const WasmValue* b)
{
    // Null and undefined equal each other and nothing else, so null against 0 is false. Past this
    // point neither pointer can be null, which the code below relies on.
    if (isNullish(a) || isNullish(b))
        return isNullish(a) && isNullish(b);
    // The same value equals itself, except for NaN.
    if (a == b)
        return a->kind() != WasmValue::Kind::Number || !std::isnan(a->number());
    const auto ka = a->kind(), kb = b->kind();
    if (a->isObject() || b->isObject() || ka == WasmValue::Kind::Symbol || kb == WasmValue::Kind::Symbol)
        return false; // distinct objects; an object against a primitive would call its valueOf, never needed here
    if (ka == WasmValue::Kind::String && kb == WasmValue::Kind::String)
        return a->string() == b->string();
    if (ka == WasmValue::Kind::BigInt && kb == WasmValue::Kind::BigInt)
        return a->bigInt() == b->bigInt();
    if (ka == WasmValue::Kind::BigInt || kb == WasmValue::Kind::BigInt) {
        const WasmValue* big = ka == WasmValue::Kind::BigInt ? a : b;
        const std::optional<double> other = toNumber(ka == WasmValue::Kind::BigInt ? b : a);
        // The comparison as doubles comes first so that a number like 1e300 never reaches the
        // integer conversion, which is undefined out of range. The exact comparison is still
        // needed: 9007199254740993 rounds to 9007199254740992 as a double, yet the two must not be
        // equal.
        return other && std::isfinite(*other) && std::trunc(*other) == *other && double(big->bigInt()) == *other
            && __int128(*other) == big->bigInt();
    }
    const std::optional<double> x = toNumber(a), y = toNumber(b);
    return x && y && *x == *y;
}

std::optional<bool> lessThan(const WasmValue* a, const WasmValue* b)
{
    if (a && b && a->kind() == WasmValue::Kind::String && b->kind() == WasmValue::Kind::String)
        return a->string() < b->string(); // by UTF-16 code units, as JavaScript compares
    if (a && b && a->kind() == WasmValue::Kind::BigInt && b->kind() == WasmValue::Kind::BigInt)
        return a->bigInt() < b->bigInt();
    if ((a && a->kind() == WasmValue::Kind::BigInt) || (b && b->kind() == WasmValue::Kind::BigInt)) {
        const bool left = a && a->kind() == WasmValue::Kind::BigInt;
        const std::optional<double> other = toNumber(left ? b : a);
        if (!other)
            return std::nullopt;
        // NaN is comparable but never smaller, so the answer is false; the empty answer is kept
        // for operands that toNumber refuses.
        if (std::isnan(*other))
            return false;
        const long double big = (long double)(left ? a : b)->bigInt();
        return left ? big < (long double)*other : (long double)*other < big;
    }
    // Null counts as 0 here, so null < 1 holds, and a comparison with NaN comes out false by
    // itself.
    const std::optional<double> x = toNumber(a), y = toNumber(b);
    if (!x || !y)
        return std::nullopt;
    return *x < *y;
}

namespace {

// A false answer means the value has no JSON text, and `out` may by then hold an unfinished piece.
// That is why members are written into a `part` of their own, which is added only on success.
bool stringifyInto(QString& out, const WasmValue* v)
{
    if (!v) {
        out += u"null";
        return true;
    }
    switch (v->kind()) {
    case WasmValue::Kind::Undefined:
    case WasmValue::Kind::Symbol:
        return false;
    case WasmValue::Kind::Null:
        out += u"null";
        return true;
    case WasmValue::Kind::Boolean:
        out += v->boolean() ? u"true" : u"false";
        return true;
    case WasmValue::Kind::Number:
        // JSON has no NaN or infinities, so they are written as null.
        out += std::isfinite(v->number()) ? numberText(v->number()) : QStringLiteral("null");
        return true;
    case WasmValue::Kind::BigInt:
        return false; // JSON.stringify throws on big integers
    case WasmValue::Kind::String:
        quote(out, v->string());
        return true;
    case WasmValue::Kind::Array: {
        out += u'[';
        bool first = true;
        for (const WasmValue* element : v->elements()) {
            if (!first)
                out += u',';
            first = false;
            // An undefined element becomes null instead of being left out, so that later elements
            // keep their index: [undefined, 1] gives [null,1].
            QString part;
            if (stringifyInto(part, element))
                out += part;
            else if (element && element->kind() == WasmValue::Kind::BigInt)
                return false;
            else
                out += u"null";
        }
        out += u']';
        return true;
    }
    case WasmValue::Kind::Bytes: {
        out += u'{';
        // Written as an object keyed by index, as JSON.stringify does for a Uint8Array: the bytes
        // 1 and 255 give {"0":1,"1":255}.
        for (qsizetype i = 0; i < v->bytes().size(); ++i) {
            if (i)
                out += u',';
            out += u'"' + QString::number(i) + u"\":" + QString::number(quint8(v->bytes()[i]));
        }
        out += u'}';
        return true;
    }
    case WasmValue::Kind::Date:
        return false; // its toJSON would run; never asked of this module
    case WasmValue::Kind::Function:
        return false;
    case WasmValue::Kind::Object:
    case WasmValue::Kind::Error: {
        out += u'{';
        bool first = true;
        // An error's name and message are held outside its properties, so an error with no
        // property set gives {}.
        for (const auto& [key, value] : v->properties()) {
            if (isSymbolKey(key))
                continue;
            QString part;
            if (!stringifyInto(part, value)) {
                if (value && value->kind() == WasmValue::Kind::BigInt)
                    return false;
                continue;
            }
            // The comma waits until a member is known to have a text, so skipped ones leave no
            // gap: {a: undefined, b: 1} gives {"b":1}.
            if (!first)
                out += u',';
            first = false;
            quote(out, key);
            out += u':';
            out += part;
        }
        out += u'}';
        return true;
    }
    }
    return false;
}

} // namespace

std::optional<QString> stringify(const WasmValue* value)
{
    QString out;
    // On failure the partly written text is dropped with `out`, so callers get a whole text or
    // nothing.
    if (!stringifyInto(out, value))
        return std::nullopt;
    return out;
}

} // namespace WasmJs
