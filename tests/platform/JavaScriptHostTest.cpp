/*
 * Exercises JavaScriptHost from C++: evaluating source, calling functions by dotted path or
 * through a kept value, and converting results to JSON, bytes or JavaScriptValue handles. Most
 * tests first run a script that defines globals, then call into them, relying on one host keeping
 * its globals between calls. Failures come back as a JavaScriptError whose kind tells a script
 * exception from a refused conversion, a path that cannot be called or use from the wrong thread.
 * A host belongs to the thread that made it, so the tests with worker threads create a second host
 * inside the worker.
 */
#include "JavaScriptTestHost.h"

#include "platform/JavaScriptHost.h"

#include <JavaScriptCore/JavaScript.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QStringList>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

// Gives these tests their own suite name; the host and `run` come from the fixture.
class JavaScriptHostTest : public JavaScriptHostFixture {};

// Lets a nested expected object be written as one expression inside the tables below.
JSONObject object(std::initializer_list<std::pair<QString, JSONValue>> members)
{
    JSONObject result;
    for (const auto& [key, value] : members)
        result.insert(key, value);
    return result;
}

TEST_F(JavaScriptHostTest, EvaluateGivesTheLastValueAsJSON)
{
    // JSON has no undefined, so it is mapped by position: as a whole result, an array element or
    // an array hole it becomes null, while an object member holding it is left out, as `skipped`
    // shows. A declaration has no value and gives null as well. The object without a prototype
    // still counts as plain data.
    const std::vector<std::pair<QString, JSONValue>> cases = {
        {QStringLiteral("1 + 2"), 3.0},
        {QStringLiteral("'a' + 'b'"), QStringLiteral("ab")},
        {QStringLiteral("true"), true},
        {QStringLiteral("null"), nullptr},
        {QStringLiteral("undefined"), nullptr},
        {QStringLiteral("var declared = 1;"), nullptr},
        {QStringLiteral("[1, 'x', null, [true]]"), JSONArray{1.0, QStringLiteral("x"), nullptr, JSONArray{true}}},
        {QStringLiteral("[1, , 3, undefined]"), JSONArray{1.0, nullptr, 3.0, nullptr}},
        {QStringLiteral("({a: {b: [1, 2]}, c: 'd', skipped: undefined})"),
         object({{QStringLiteral("a"), object({{QStringLiteral("b"), JSONArray{1.0, 2.0}}})},
                 {QStringLiteral("c"), QStringLiteral("d")}})},
        {QStringLiteral("Object.assign(Object.create(null), {bare: 1})"), object({{QStringLiteral("bare"), 1.0}})},
        {QStringLiteral("'\\u00e9\\ud83d\\ude00'"), QStringLiteral(u"é😀")},
    };

    for (const auto& [source, expected] : cases) {
        const JSONValue value = run(source);

        EXPECT_TRUE(value == expected) << source.toStdString() << " gave " << describe(value);
    }
}

TEST_F(JavaScriptHostTest, NegativeZeroAndExtremeNumbersComeBackExactly)
{
    // These values are easily lost on a detour through JSON text, which has no NaN or Infinity and
    // where JSON.stringify writes -0 as 0.
    const JSONValue values = run(QStringLiteral("[-0, 5e-324, Number.MAX_VALUE, 2 ** 53 + 2, NaN, -Infinity]"));

    const JSONArray& array = *values.as<JSONArray>();
    // -0.0 == 0.0 holds, so only the sign bit can tell them apart. NaN needs isnan below for a
    // similar reason: it does not equal even itself.
    EXPECT_TRUE(std::signbit(*array[0].as<double>()));
    EXPECT_EQ(*array[1].as<double>(), 5e-324);
    EXPECT_EQ(*array[2].as<double>(), 1.7976931348623157e308);
    EXPECT_EQ(*array[3].as<double>(), 9007199254740994.0);
    EXPECT_TRUE(std::isnan(*array[4].as<double>()));
    EXPECT_EQ(*array[5].as<double>(), -INFINITY);
}

TEST_F(JavaScriptHostTest, ValuesPassThroughACallUnchanged)
{
    run(QStringLiteral("function echo(value) { return value; }"));
    const QString nonBMP = QStringLiteral(u"😀 日本 é");
    // Half of a surrogate pair is legal in a JavaScript string but has no valid UTF-8 form, so a
    // conversion by way of UTF-8 would alter it.
    const QString loneSurrogate = QString(QChar(0xD800)) + QStringLiteral("x");
    // Each unusual member targets a different loss: the NUL would cut a C string short,
    // integer-like keys such as "10" and "2" are enumerated by scripts in numeric order ahead of
    // other keys, and assigning to `__proto__` in the ordinary way would change the prototype
    // instead of adding a member.
    const JSONValue value = object({
        {QStringLiteral("text"), nonBMP},
        {QStringLiteral("lone"), loneSurrogate},
        {QStringLiteral("nul"), QString(QString(QChar(0)) + QStringLiteral("after"))},
        {QStringLiteral(""), QStringLiteral("empty key")},
        {QStringLiteral("10"), 10.0},
        {QStringLiteral("2"), 2.0},
        {QStringLiteral("__proto__"), object({{QStringLiteral("own"), true}})},
        {QStringLiteral("nested"), JSONArray{JSONArray{}, JSONObject{}, JSONArray{nullptr, false, -1.5e300}}},
    });

    const auto echoed = host->call(QStringLiteral("echo"), {value});

    ASSERT_TRUE(succeeded(echoed));
    EXPECT_TRUE(*echoed == value) << describe(*echoed);
}

TEST_F(JavaScriptHostTest, ScriptsSeeArgumentsAsTheirOwnValues)
{
    // Checks the arguments from the script's side, which an echo cannot do. The prototype
    // comparison shows that a `__proto__` key has not replaced the prototype, and the key list
    // shows that it arrived as a member of its own. The keys are sorted so that their order does
    // not matter.
    run(QStringLiteral("function inspect(text, data) {"
                       "  return [text.length, text.codePointAt(0), Object.getPrototypeOf(data) === Object.prototype,"
                       "          Object.keys(data).sort(), Array.isArray(data.list)];"
                       "}"));

    const auto seen = host->call(
        QStringLiteral("inspect"),
        {QStringLiteral(u"😀"), object({{QStringLiteral("__proto__"), 1.0}, {QStringLiteral("list"), JSONArray{}}})});

    ASSERT_TRUE(succeeded(seen));
    // The emoji is one code point, 128512, but two UTF-16 units, hence the length of 2.
    const JSONValue expected =
        JSONArray{2.0, 128512.0, true, JSONArray{QStringLiteral("__proto__"), QStringLiteral("list")}, true};
    EXPECT_TRUE(*seen == expected) << describe(*seen);
}

TEST_F(JavaScriptHostTest, GlobalsPersistAndDottedPathsCallWithTheirObject)
{
    // `scale` and `name` work only when `this` is the object just before the last dot: Lib for
    // `Lib.scale`, Lib.inner for `Lib.inner.name`.
    run(QStringLiteral("var counter = 0;"
                       "function bump(n) { counter += n; return counter; }"
                       "var Lib = { factor: 3, scale(x) { return x * this.factor; },"
                       "            inner: { name() { return this === Lib.inner ? 'inner' : 'lost'; } } };"));

    EXPECT_TRUE(*host->call(QStringLiteral("bump"), {2}) == JSONValue(2.0));
    // The same call gives 4 the second time because `counter` kept the 2 from the first.
    EXPECT_TRUE(*host->call(QStringLiteral("bump"), {2}) == JSONValue(4.0));
    EXPECT_TRUE(*host->call(QStringLiteral("Lib.scale"), {2}) == JSONValue(6.0));
    EXPECT_TRUE(*host->call(QStringLiteral("Lib.inner.name")) == JSONValue(QStringLiteral("inner")));
}

TEST_F(JavaScriptHostTest, CallingWhatIsNotAFunctionIsRefused)
{
    run(QStringLiteral("var Lib = { factor: 3, scale(x) { return x; } };"));

    // The paths fail at different points: a missing global, a missing member, a member that is a
    // number, an empty segment, and a walk onward through a number. The last path is empty, and
    // since any message starts with an empty string, that row pins down only the error kind.
    for (const QString& path : {QStringLiteral("missing"), QStringLiteral("Lib.missing"), QStringLiteral("Lib.factor"),
                                QStringLiteral("Lib..scale"), QStringLiteral("Lib.factor.scale.x"), QString()}) {
        const auto result = host->call(path);

        ASSERT_FALSE(result) << path.toStdString();
        EXPECT_EQ(result.error().kind, JavaScriptError::Kind::NotCallable) << path.toStdString();
        EXPECT_TRUE(result.error().message.startsWith(path)) << result.error().message.toStdString();
    }
}

TEST_F(JavaScriptHostTest, BytesTravelAsUint8Arrays)
{
    // All 256 byte values, including NUL and those above 127, so any treatment of the bytes as
    // text would show.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // `check` throws unless it is given a real Uint8Array, so its echo proves the type on the way
    // in as well as the content on the way out.
    run(QStringLiteral("function check(b) {"
                       "  if (!(b instanceof Uint8Array)) throw new TypeError('not bytes');"
                       "  return b;"
                       "}"
                       "function middle(b) { return b.subarray(1, 4); }"
                       "function buffer() { return new Uint8Array([7, 8, 9]).buffer; }"
                       "function sum(b) { return b.reduce((s, x) => s + x, 0); }"));

    const auto echoed = host->call<QByteArray>(QStringLiteral("check"), {all});
    // subarray gives a view into the same buffer, so the result must honour its offset and length:
    // from index 1 up to but not including 4 are the bytes 01 02 03, not the whole buffer.
    const auto middle = host->call<QByteArray>(QStringLiteral("middle"), {all});
    // A bare ArrayBuffer is accepted as bytes too, not only a typed array.
    const auto buffer = host->call<QByteArray>(QStringLiteral("buffer"));
    // Empty bytes must still arrive as a Uint8Array, or `check` would throw.
    const auto empty = host->call<QByteArray>(QStringLiteral("check"), {QByteArray()});
    const auto sum = host->call(QStringLiteral("sum"), {all});
    // The script itself succeeds and returns a number; asking for it as bytes is what fails, so
    // the error is a Conversion and not an Exception.
    const auto notBytes = host->call<QByteArray>(QStringLiteral("sum"), {all});

    ASSERT_TRUE(succeeded(echoed));
    EXPECT_EQ(*echoed, all);
    EXPECT_EQ(*middle, QByteArray("\x01\x02\x03"));
    EXPECT_EQ(*buffer, QByteArray("\x07\x08\x09"));
    ASSERT_TRUE(succeeded(empty));
    EXPECT_TRUE(empty->isEmpty());
    // The bytes 0 to 255 add up to 32640, which shows that they arrive unsigned.
    EXPECT_TRUE(*sum == JSONValue(255 * 256 / 2));
    ASSERT_FALSE(notBytes);
    EXPECT_EQ(notBytes.error().kind, JavaScriptError::Kind::Conversion);
}

TEST_F(JavaScriptHostTest, KeptValuesLiveAcrossCallsAndCollections)
{
    // Asking for a JavaScriptValue keeps the live object instead of converting it, which is why an
    // object with a function member is allowed here.
    auto kept = host->evaluate<JavaScriptValue>(
        QStringLiteral("({ items: [1, 2, 3], count() { return this.items.length; } })"));
    ASSERT_TRUE(succeeded(kept));
    const JavaScriptValue copy = *kept;
    // Makes 100000 objects and drops them, so that the collection below has real work to do while
    // `kept` and `copy` are held only from C++.
    run(QStringLiteral("var garbage = []; for (let i = 0; i < 100000; ++i) garbage.push({i}); garbage = null;"));
    JSGarbageCollect(copy.context());

    // Calls the method with the kept object as `this`; otherwise `this.items` would not be found.
    const auto count = host->call(copy, QStringLiteral("count"));
    const auto isArray = host->call(QStringLiteral("Array.isArray"), {copy});
    run(QStringLiteral("function itemsOf(o) { return o.items; }"));
    // Only the inner array is converted to JSON, since the whole object contains a function and
    // would be refused.
    const auto items = host->call<JavaScriptValue>(QStringLiteral("itemsOf"), {copy});
    const auto asJSON = host->convert<JSONValue>(*items);

    ASSERT_TRUE(succeeded(count));
    EXPECT_TRUE(*count == JSONValue(3));
    EXPECT_TRUE(*isArray == JSONValue(false));
    ASSERT_TRUE(succeeded(asJSON));
    EXPECT_TRUE(*asJSON == JSONValue(JSONArray{1.0, 2.0, 3.0}));
}

TEST_F(JavaScriptHostTest, KeptFunctionsAreCalledDirectly)
{
    // The parentheses make this a function expression, whose value is the function; a bare
    // declaration would give no value.
    const auto wrapper = host->evaluate<JavaScriptValue>(QStringLiteral("(function (a, b) { return a + b; })"));
    ASSERT_TRUE(succeeded(wrapper));

    // An empty name calls the kept value itself rather than one of its members.
    const auto sum = host->call(*wrapper, QString(), {QStringLiteral("a"), QStringLiteral("b")});
    const auto asJSON = host->convert<JSONValue>(*wrapper);

    ASSERT_TRUE(succeeded(sum));
    EXPECT_TRUE(*sum == JSONValue(QStringLiteral("ab")));
    ASSERT_FALSE(asJSON);
    EXPECT_EQ(asJSON.error().kind, JavaScriptError::Kind::Conversion);
}

TEST_F(JavaScriptHostTest, AKeptValueOutlivesItsHost)
{
    auto kept = host->evaluate<JavaScriptValue>(QStringLiteral("({ alive: true })"));
    ASSERT_TRUE(succeeded(kept));

    // The host goes first on purpose. The collection below then runs through the value's own
    // context, which therefore has to stay usable without the host.
    host.reset();
    JSGarbageCollect(kept->context());

    EXPECT_FALSE(kept->isEmpty());
}

TEST_F(JavaScriptHostTest, ValuesOfAnotherHostAreRefused)
{
    auto other = JavaScriptHost::create();
    ASSERT_TRUE(succeeded(other));
    auto foreign = (*other)->evaluate<JavaScriptValue>(QStringLiteral("({})"));
    run(QStringLiteral("function echo(x) { return x; }"));

    // Three ways a value enters a host: as an argument, as the target of a call and for
    // conversion. Each must refuse a value that was made by a different host.
    const auto asArgument = host->call(QStringLiteral("echo"), {*foreign});
    const auto asTarget = host->call(*foreign, QStringLiteral("toString"));
    const auto converted = host->convert<JSONValue>(*foreign);

    for (const auto* result : {&asArgument, &asTarget, &converted}) {
        ASSERT_FALSE(*result);
        EXPECT_EQ(result->error().kind, JavaScriptError::Kind::Conversion);
    }
}

TEST_F(JavaScriptHostTest, ScriptExceptionsBecomeTypedErrors)
{
    // An empty `name` is expected when the thrown value is not an Error, and `line` 0 when no
    // position is known. An empty `message` means that the text is not compared, and an empty
    // `stackPart` matches any stack.
    struct Case {
        QString source;
        QString name;
        QString message;
        int line;
        QString stackPart;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("\n\nfunction f() { throw new TypeError('boom'); }\nf();"), QStringLiteral("TypeError"),
         QStringLiteral("boom"), 3, QStringLiteral("f@thrower.js:3:")},
        {QStringLiteral("1 +"), QStringLiteral("SyntaxError"), QString(), 1, QString()},
        {QStringLiteral("\nnope();"), QStringLiteral("ReferenceError"), QStringLiteral("Can't find variable: nope"), 2,
         QStringLiteral("global code@thrower.js:2:")},
        {QStringLiteral("throw 'plain text';"), QString(), QStringLiteral("plain text"), 0, QString()},
        {QStringLiteral("throw { code: 7 };"), QString(), QStringLiteral("[object Object]"), 0, QString()},
    };

    for (const Case& c : cases) {
        const auto result = host->evaluate(c.source, QStringLiteral("thrower.js"));

        ASSERT_FALSE(result) << c.source.toStdString();
        const JavaScriptError& error = result.error();
        EXPECT_EQ(error.kind, JavaScriptError::Kind::Exception);
        EXPECT_EQ(error.name, c.name) << c.source.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(error.message, c.message) << error.message.toStdString();
        }
        EXPECT_FALSE(error.text().isEmpty());
        EXPECT_EQ(error.line, c.line) << c.source.toStdString();
        // The thrown string and the thrown object have no position, so the source name is not
        // checked for them.
        if (c.line > 0) {
            EXPECT_EQ(error.sourceName, QStringLiteral("thrower.js"));
        }
        EXPECT_TRUE(error.stack.contains(c.stackPart)) << error.stack.toStdString();
    }
    // Runs on the same host after all the failures above, so an exception that stayed pending
    // would show here.
    EXPECT_TRUE(run(QStringLiteral("'still usable'")) == JSONValue(QStringLiteral("still usable")));
}

TEST_F(JavaScriptHostTest, AnExceptionInACallIsTyped)
{
    run(QStringLiteral("function check(n) { if (n < 0) throw new RangeError('negative: ' + n); return n; }"));

    const auto result = host->call(QStringLiteral("check"), {-2});

    ASSERT_FALSE(result);
    // text() joins the name and the message with a colon, whereas `message` alone would lack the
    // RangeError part.
    EXPECT_EQ(result.error().text(), QStringLiteral("RangeError: negative: -2"));
}

TEST_F(JavaScriptHostTest, ValuesThatAreNotJSONDataAreRefusedWithTheirPlace)
{
    // The message gives the path from the root, called `value`, to the offending part: .a for a
    // member, [1] for an element and a quoted key where the name is not an identifier. The object
    // that contains itself is stopped by a depth limit, so a cycle ends in an error instead of
    // endless recursion.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("({a: [1, () => 1]})"), QStringLiteral("value.a[1] is a function")},
        {QStringLiteral("({when: new Date(0)})"), QStringLiteral("value.when is an object that is not plain")},
        {QStringLiteral("[new Map()]"), QStringLiteral("value[0] is an object that is not plain")},
        {QStringLiteral("({'two words': Symbol()})"), QStringLiteral("value[\"two words\"] is a symbol")},
        {QStringLiteral("10n"), QStringLiteral("value is a symbol or a big integer")},
        {QStringLiteral("({bytes: new Uint8Array(2)})"), QStringLiteral("value.bytes is binary data")},
        {QStringLiteral("(() => { const o = {}; o.self = o; return o; })()"), QStringLiteral("nested too deeply")},
    };

    for (const auto& [source, messagePart] : cases) {
        const auto result = host->evaluate(source);

        ASSERT_FALSE(result) << source.toStdString();
        EXPECT_EQ(result.error().kind, JavaScriptError::Kind::Conversion);
        EXPECT_TRUE(result.error().message.contains(messagePart)) << result.error().message.toStdString();
    }
}

TEST_F(JavaScriptHostTest, UseFromAnotherThreadIsRefused)
{
    auto kept = host->evaluate<JavaScriptValue>(QStringLiteral("({})"));
    // A default-constructed std::expected holds a value, so a result that the worker never
    // assigned counts as success and fails the ASSERT_FALSE below.
    std::expected<JSONValue, JavaScriptError> evaluated, called, converted;
    std::expected<JSONValue, JavaScriptError> ownHostResult;

    // The lambda writes to these locals by reference, so they may be read only after the join.
    // `own` is destroyed at the end of the lambda, still on the thread that made it.
    std::thread worker([&] {
        evaluated = host->evaluate(QStringLiteral("1"));
        called = host->call(QStringLiteral("Math.max"), {1, 2});
        converted = host->convert<JSONValue>(*kept);
        // A host made on this thread is this thread's to use.
        auto own = JavaScriptHost::create(QStringLiteral("worker"));
        if (own)
            ownHostResult = (*own)->evaluate(QStringLiteral("6 * 7"));
    });
    worker.join();

    for (const auto* result : {&evaluated, &called, &converted}) {
        ASSERT_FALSE(*result);
        EXPECT_EQ(result->error().kind, JavaScriptError::Kind::WrongThread);
    }
    ASSERT_TRUE(succeeded(ownHostResult));
    // Also catches a worker that could not create its host: `ownHostResult` would then hold a null
    // value and pass the line above.
    EXPECT_TRUE(*ownHostResult == JSONValue(42));
    // The refused calls must leave the host usable on its own thread.
    EXPECT_TRUE(run(QStringLiteral("1")) == JSONValue(1));
}

// A heap's full-collection timer, on the thread that owns the heap, first asks the engine's memory-pressure
// handler, which the engine makes on first use; making it must not find anything the application left
// unmade. Run in a child process, since failing here is a crash.
TEST_F(JavaScriptHostTest, TheEnginesMemoryPressureHandlerCanBeMadeOnAWorkerThread)
{
    using Singleton = void* (*)();
    // Looked up at run time, so the test also links and loads with an engine that lacks this
    // symbol, and is then skipped.
    const auto singleton =
        reinterpret_cast<Singleton>(dlsym(RTLD_DEFAULT, "_ZN3WTF21MemoryPressureHandler9singletonEv"));
    if (!singleton)
        GTEST_SKIP() << "this JavaScript engine has no memory-pressure handler to make";
    // A child started afresh: a child forked from this process can be born holding the engine's allocator lock,
    // taken by one of its background threads at the fork, and wait on it for ever.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child passes only by exiting with code 0. A crash on the worker ends it by a signal, and
    // a statement that merely returned would count as a failure too, hence the explicit exit after
    // the join.
    EXPECT_EXIT(
        {
            std::thread worker([&] {
                // The host comes first, so the handler is made on a thread that already owns a
                // heap.
                auto own = JavaScriptHost::create(QStringLiteral("worker"));
                singleton();
            });
            worker.join();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(JavaScriptHostTest, PromiseJobsRunBeforeTheNextCall)
{
    // The final `settled` is read while the script is still running, and promise jobs wait until
    // it has ended, so this gives 'no'. The job has run by the time the next evaluation reads the
    // variable.
    const JSONValue during =
        run(QStringLiteral("var settled = 'no'; Promise.resolve().then(() => { settled = 'yes'; });"
                           "settled"));

    const JSONValue after = run(QStringLiteral("settled"));

    EXPECT_TRUE(during == JSONValue(QStringLiteral("no")));
    EXPECT_TRUE(after == JSONValue(QStringLiteral("yes")));
}

// (module (func (export "add") (param i32 i32) (result i32) local.get 0 local.get 1 i32.add))
const QByteArray addModule = QByteArray::fromHex("0061736d01000000"
                                                 "01070160027f7f017f"
                                                 "03020100"
                                                 "070701036164640000"
                                                 "0a09010700200020016a0b");

TEST_F(JavaScriptHostTest, WebAssemblyRunsFromBytes)
{
    // The Module and Instance constructors compile and link synchronously, so the sum is ready
    // when the call returns, without an event loop. The bytes arrive as a Uint8Array, which Module
    // accepts directly.
    run(QStringLiteral("function add(bytes, a, b) {"
                       "  return new WebAssembly.Instance(new WebAssembly.Module(bytes)).exports.add(a, b);"
                       "}"));

    const JSONValue type = run(QStringLiteral("typeof WebAssembly"));
    const auto sum = host->call(QStringLiteral("add"), {addModule, 2, 3});

    EXPECT_TRUE(type == JSONValue(QStringLiteral("object")));
    ASSERT_TRUE(succeeded(sum));
    EXPECT_TRUE(*sum == JSONValue(5));
}

// The engine finishes an asynchronous compile on its own threads and hands the result back through the
// owner thread's event loop, which a worker thread runs.
TEST_F(JavaScriptHostTest, AsynchronousWebAssemblySettlesThroughAWorkerThreadsEventLoop)
{
    // Stays null if the worker cannot create a host, which then fails the comparison with 42.
    JSONValue settled;
    std::unique_ptr<QThread> worker(QThread::create([&settled] {
        auto created = JavaScriptHost::create(QStringLiteral("worker"));
        if (!created)
            return;
        // Hides the fixture's `host`, which belongs to the test thread and would refuse calls from
        // here.
        JavaScriptHost& host = **created;
        // A rejected promise stores its error text in `later`, which ends the wait and puts the
        // reason into the failure message.
        host.evaluate(
            QStringLiteral("var later = 'pending';"
                           "function addLater(bytes, a, b) {"
                           "  WebAssembly.instantiate(bytes).then(r => { later = r.instance.exports.add(a, b); },"
                           "                                      e => { later = String(e); });"
                           "}"));
        host.call(QStringLiteral("addLater"), {addModule, 40, 2});
        // Bounds the wait: if the promise never settles, the loop ends after 10 seconds and
        // `settled` holds 'pending'.
        QDeadlineTimer deadline(10000);
        while (host.evaluate(QStringLiteral("later")) == JSONValue(QStringLiteral("pending")) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
        settled = *host.evaluate(QStringLiteral("later"));
    }));

    worker->start();
    // Blocks until the lambda has finished, so `settled` is no longer being written when it is
    // read below.
    worker->wait();

    EXPECT_TRUE(settled == JSONValue(42)) << describe(settled);
}

} // namespace
