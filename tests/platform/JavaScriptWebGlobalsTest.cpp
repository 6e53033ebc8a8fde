/*
 * Runs small pieces of JavaScript in a host and checks its web globals: text encoding and
 * decoding, base64, random values, exceptions and console output. The fixture first defines global
 * helper functions, which the encoding tests then call by name with C++ values, while other tests
 * evaluate whole scripts and compare the value of the last expression. Expected errors are
 * compared by the name of the thrown exception. The console test also replaces Qt's process-wide
 * message handler for a moment and gathers the lines in a global list.
 */
#include "JavaScriptTestHost.h"

#include "platform/JavaScriptHost.h"

#include <QList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <utility>

namespace {

class JavaScriptWebGlobalsTest : public JavaScriptHostFixture {
protected:
    // The base SetUp goes first because run() and host belong to the base fixture. The helpers are
    // global functions, so a test can pass them bytes and strings with unpaired surrogates as
    // values instead of writing them into source text. encodeInto returns the whole target array,
    // which makes bytes that were left untouched visible as zeros.
    void SetUp() override
    {
        JavaScriptHostFixture::SetUp();
        run(QStringLiteral(
            "function encode(s) { return new TextEncoder().encode(s); }"
            "function decode(b, fatal, ignoreBOM) { return new TextDecoder('utf-8', {fatal, ignoreBOM}).decode(b); }"
            "function encodeInto(s, size) {"
            "  const target = new Uint8Array(size);"
            "  const {read, written} = new TextEncoder().encodeInto(s, target);"
            "  return [read, written, Array.from(target)];"
            "}"));
    }

    // The name of what `source` throws, or "" when it does not throw.
    QString thrownName(const QString& source)
    {
        const auto result = host->evaluate(source);
        if (result)
            return QString();
        // EXPECT is used here because gtest's ASSERT macros return without a value and so don't
        // compile in a function that returns a QString. A failure of another kind is reported, and
        // its name is still returned for the caller to compare.
        EXPECT_EQ(result.error().kind, JavaScriptError::Kind::Exception);
        return result.error().name;
    }
};

// Each of these is half of a UTF-16 pair. Alone, or in the order low then high, they form no
// character, so UTF-8 has no encoding for them.
const QString lowSurrogate = QString(QChar(0xDC00));
const QString highSurrogate = QString(QChar(0xD800));

TEST_F(JavaScriptWebGlobalsTest, TextEncoderWritesUTF8AndReplacesLoneSurrogates)
{
    // The second member is lower-case hex without separators, as toHex() writes it. An unpaired
    // surrogate becomes U+FFFD, which is efbfbd, so low followed by high gives it twice. The pair
    // in the emoji is one character and gives the four bytes f09f9880.
    const std::vector<std::pair<QString, QByteArray>> cases = {
        {QString(), ""},
        {QStringLiteral("abc"), "616263"},
        {QStringLiteral(u"é日本"), "c3a9e697a5e69cac"},
        {QStringLiteral(u"😀"), "f09f9880"},
        {highSurrogate, "efbfbd"},
        {lowSurrogate + QStringLiteral("x"), "efbfbd78"},
        {lowSurrogate + highSurrogate, "efbfbdefbfbd"},
    };

    for (const auto& [text, hex] : cases) {
        const auto bytes = host->call<QByteArray>(QStringLiteral("encode"), {text});

        ASSERT_TRUE(succeeded(bytes));
        EXPECT_EQ(bytes->toHex(), hex) << hex.toStdString();
    }
}

TEST_F(JavaScriptWebGlobalsTest, EncodeIntoWritesWholeCharactersThatFit)
{
    // Each row gives the text and target size, then [UTF-16 units read, bytes written, target].
    // The emoji takes two units and four bytes. With size 4, 'a' leaves three bytes, too few for
    // it, so the result is 1 read and 1 written. With size 5 it fits, giving 3 and 5. With size 7,
    // 'b' follows, giving 4 and 6 with one zero left over.
    const std::vector<std::pair<std::pair<QString, int>, JSONValue>> cases = {
        {{QStringLiteral(u"a😀b"), 4}, JSONArray{1, 1, JSONArray{0x61, 0, 0, 0}}},
        {{QStringLiteral(u"a😀b"), 5}, JSONArray{3, 5, JSONArray{0x61, 0xf0, 0x9f, 0x98, 0x80}}},
        {{QStringLiteral(u"a😀b"), 7}, JSONArray{4, 6, JSONArray{0x61, 0xf0, 0x9f, 0x98, 0x80, 0x62, 0}}},
        {{highSurrogate, 3}, JSONArray{1, 3, JSONArray{0xef, 0xbf, 0xbd}}},
        {{QStringLiteral(u"é"), 1}, JSONArray{0, 0, JSONArray{0}}},
    };

    for (const auto& [input, expected] : cases) {
        const auto result = host->call(QStringLiteral("encodeInto"), {input.first, input.second});

        ASSERT_TRUE(succeeded(result));
        EXPECT_TRUE(*result == expected) << describe(*result);
    }
    // A plain array is no Uint8Array, even though it could hold numbers.
    EXPECT_EQ(thrownName(QStringLiteral("new TextEncoder().encodeInto('x', [])")), QStringLiteral("TypeError"));
}

TEST_F(JavaScriptWebGlobalsTest, TextDecoderReplacesEachIllFormedPartOnce)
{
    const QString r = QString(QChar(0xFFFD));
    const QString bom = QString(QChar(0xFEFF));
    // A cut-off but so far valid sequence gives one U+FFFD: f09f98 gives one, and in f09f9841 the
    // 'A' survives. A byte that can't continue the sequence starts a new part: after ed only 80 to
    // 9f may follow, so eda080 gives three, and f4908080 gives four because f4 allows at most 8f.
    // U+FFFE is well formed and stays. Only a mark at the very start is dropped, so a second one,
    // or one after 'A', is kept.
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"", QString()},
        {"41e282ac", QStringLiteral(u"A€")},
        {"f09f9880", QStringLiteral(u"😀")},
        {"ff", r},
        {"c080", r + r},
        {"eda080", r + r + r},
        {"f09f98", r},
        {"f09f9841", r + QStringLiteral("A")},
        {"e228a1", r + QStringLiteral("(") + r},
        {"f4908080", r + r + r + r},
        {"efbfbe", QString(QChar(0xFFFE))},
        {"efbbbf41", QStringLiteral("A")},
        {"efbbbfefbbbf41", bom + QStringLiteral("A")},
        {"41efbbbf", QStringLiteral("A") + bom},
    };

    for (const auto& [hex, expected] : cases) {
        const auto text = host->call(QStringLiteral("decode"), {QByteArray::fromHex(hex), false, false});

        ASSERT_TRUE(succeeded(text));
        EXPECT_TRUE(*text == JSONValue(expected)) << hex.toStdString() << " gave " << describe(*text);
    }
}

TEST_F(JavaScriptWebGlobalsTest, FatalDecodingThrowsAndIgnoreBOMKeepsTheMark)
{
    // The same inputs give replacement characters in the test above; with fatal set, the first
    // ill-formed part ends the call with an exception.
    for (const QByteArray hex : {"ff", "f09f98", "eda080", "c080"}) {
        const auto result = host->call(QStringLiteral("decode"), {QByteArray::fromHex(hex), true, false});

        ASSERT_FALSE(result) << hex.toStdString();
        EXPECT_EQ(result.error().name, QStringLiteral("TypeError"));
    }
    // Fatal mode still strips the leading mark and accepts U+FFFE, since neither is ill-formed
    // UTF-8.
    const auto valid = host->call(QStringLiteral("decode"), {QByteArray::fromHex("efbbbf41efbfbe"), true, false});
    // With ignoreBOM true the decoder gives the mark no special treatment, so it stays in the
    // output as U+FEFF.
    const auto kept = host->call(QStringLiteral("decode"), {QByteArray::fromHex("efbbbf41"), false, true});

    ASSERT_TRUE(succeeded(valid));
    EXPECT_TRUE(*valid == JSONValue(QStringLiteral("A") + QChar(0xFFFE)));
    EXPECT_TRUE(*kept == JSONValue(QString(QChar(0xFEFF)) + QStringLiteral("A")));
}

TEST_F(JavaScriptWebGlobalsTest, TextRoundTripsThroughBytesAndEveryKindOfBuffer)
{
    // The text mixes characters of one, two, three and four UTF-8 bytes, so each sequence length
    // passes through both directions.
    const QString text = QStringLiteral(u"Scène 1 — 日本語 😀🎬 end");
    run(QStringLiteral("function roundTrip(s) { return new TextDecoder().decode(new TextEncoder().encode(s)); }"));

    const auto back = host->call(QStringLiteral("roundTrip"), {text});
    // The views start at offset 1 of the five bytes of 'xabcx' and must yield 'abc'; a decoder
    // that ignored the offset would start with 'x'. The label is accepted with spaces and in upper
    // case, yet encoding reports 'utf-8'. decode() without an argument gives an empty string even
    // in fatal mode.
    const JSONValue views = run(QStringLiteral(
        "const bytes = new TextEncoder().encode('xabcx');"
        "const d = new TextDecoder(' UTF8 ');"
        "[d.decode(bytes.subarray(1, 4)), d.decode(new DataView(bytes.buffer, 1, 3)), d.decode(bytes.buffer),"
        " new TextDecoder('utf-8', {ignoreBOM: true, fatal: true}).decode(), d.encoding]"));

    ASSERT_TRUE(succeeded(back));
    EXPECT_TRUE(*back == JSONValue(text)) << describe(*back);
    const JSONValue expected = JSONArray{QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("xabcx"),
                                         QString(), QStringLiteral("utf-8")};
    EXPECT_TRUE(views == expected) << describe(views);
    EXPECT_EQ(thrownName(QStringLiteral("new TextDecoder('latin1')")), QStringLiteral("RangeError"));
    EXPECT_EQ(thrownName(QStringLiteral("new TextDecoder().decode('not bytes')")), QStringLiteral("TypeError"));
    // The one zero byte would decode well by itself, so the TypeError comes from the stream
    // option, which this host refuses.
    EXPECT_EQ(thrownName(QStringLiteral("new TextDecoder().decode(new Uint8Array(1), {stream: true})")),
              QStringLiteral("TypeError"));
}

TEST_F(JavaScriptWebGlobalsTest, Base64EncodesLatin1AndDecodesForgivingly)
{
    // The doubled backslashes leave the escapes for the JavaScript parser. Bytes ff 00 split into
    // the six-bit groups 63, 48 and 0, giving '/wA='. Decoding skips whitespace and accepts absent
    // padding: 'YQ' holds twelve bits, of which the first eight are 'a'.
    const std::vector<std::pair<QString, JSONValue>> cases = {
        {QStringLiteral("btoa('hello')"), QStringLiteral("aGVsbG8=")},
        {QStringLiteral("btoa('\\u00ff\\u0000')"), QStringLiteral("/wA=")},
        {QStringLiteral("btoa('')"), QString()},
        {QStringLiteral("atob('aGVsbG8=')"), QStringLiteral("hello")},
        {QStringLiteral("atob(' aGVs\\nbG8 ')"), QStringLiteral("hello")},
        {QStringLiteral("atob('aGVsbG8')"), QStringLiteral("hello")},
        {QStringLiteral("atob('YQ')"), QStringLiteral("a")},
        {QStringLiteral("atob('/wA=').split('').map(c => c.charCodeAt(0))"), JSONArray{255, 0}},
        {QStringLiteral("atob('')"), QString()},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_TRUE(run(source) == expected) << source.toStdString();

    // btoa takes code units up to 0xff, so 0x100 is the first one refused. For atob, a single
    // character carries six bits, less than a byte, and padding is refused when it is alone,
    // excessive or followed by more data.
    for (const QString& source :
         {QStringLiteral("btoa('\\u0100')"), QStringLiteral("btoa('😀')"), QStringLiteral("atob('a')"),
          QStringLiteral("atob('a===')"), QStringLiteral("atob('aGVsbG8*')"), QStringLiteral("atob('=')"),
          QStringLiteral("atob('YQ=a')"), QStringLiteral("atob('YQ===')")})
        EXPECT_EQ(thrownName(source), QStringLiteral("InvalidCharacterError")) << source.toStdString();
    // The value of the try statement is that of the last expression in the catch block, so the
    // script yields the array. The legacy code of InvalidCharacterError is 5.
    const JSONValue error =
        run(QStringLiteral("try { atob('*'); } catch (e) { [e instanceof DOMException, e.code]; }"));
    EXPECT_TRUE(error == JSONValue(JSONArray{true, 5})) << describe(error);
}

TEST_F(JavaScriptWebGlobalsTest, GetRandomValuesFillsOnlyTheViewAndRefusesTooMuch)
{
    // The view covers bytes 16 to 79 of 96, leaving 16 zero bytes on both sides to reveal a write
    // outside it. The first fill is kept as a joined string because the second overwrites the same
    // memory. A correct generator fails the non-zero checks with a chance of at most 2^-128. 65536
    // bytes is the largest request allowed.
    const JSONValue filled = run(QStringLiteral(
        "const whole = new Uint8Array(96);"
        "const view = whole.subarray(16, 80);"
        "const same = crypto.getRandomValues(view) === view;"
        "const outside = whole.subarray(0, 16).every(x => x === 0) && whole.subarray(80).every(x => x === 0);"
        "const first = Array.from(view).join();"
        "crypto.getRandomValues(view);"
        "const words = crypto.getRandomValues(new Uint32Array(4));"
        "[same, outside, view.some(x => x !== 0), first !== Array.from(view).join(), words.some(x => x !== 0),"
        " crypto.getRandomValues(new Uint8Array(65536)).length]"));

    EXPECT_TRUE(filled == JSONValue(JSONArray{true, true, true, true, true, 65536})) << describe(filled);
    const JSONValue quota = run(QStringLiteral(
        "try { crypto.getRandomValues(new Uint8Array(65537)); } catch (e) { [e.name, e.code, e instanceof Error]; }"));
    EXPECT_TRUE(quota == JSONValue(JSONArray{QStringLiteral("QuotaExceededError"), 22, true})) << describe(quota);
    // A typed array of floats is refused by element type, a plain array for not being a typed
    // array at all, hence two different errors.
    EXPECT_EQ(thrownName(QStringLiteral("crypto.getRandomValues(new Float64Array(2))")),
              QStringLiteral("TypeMismatchError"));
    EXPECT_EQ(thrownName(QStringLiteral("crypto.getRandomValues([1, 2])")), QStringLiteral("TypeError"));
}

// Global because a Qt message handler is a plain function pointer and can't carry state of its
// own.
QList<std::pair<QtMsgType, QString>> consoleLines;

void collectConsoleLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Other code may log while the handler is installed; its lines are dropped so that they don't
    // upset the count.
    if (QByteArrayView(context.category) == "qw.platform")
        consoleLines.append({type, message});
}

TEST_F(JavaScriptWebGlobalsTest, ConsoleWritesToThePlatformCategory)
{
    consoleLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectConsoleLine);

    run(QStringLiteral("console.log('hello', {a: [1]}, 2, undefined);"
                       "console.warn(new TypeError('careful'));"
                       "console.error('bad', null);"));
    // The old handler returns before the assertions, as a failing ASSERT leaves the test at once
    // and would otherwise keep the collector installed.
    qInstallMessageHandler(previous);

    // log, warn and error map to info, warning and critical. Arguments are joined by one space:
    // strings stay bare, objects become compact JSON, and undefined and null are written as words.
    const QList<std::pair<QtMsgType, QString>> expected = {
        {QtInfoMsg, QStringLiteral("[test] hello {\"a\":[1]} 2 undefined")},
        {QtWarningMsg, QStringLiteral("[test] TypeError: careful")},
        {QtCriticalMsg, QStringLiteral("[test] bad null")},
    };
    ASSERT_EQ(consoleLines.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(consoleLines[i].first, expected[i].first);
        EXPECT_EQ(consoleLines[i].second.toStdString(), expected[i].second.toStdString());
    }
}

TEST_F(JavaScriptWebGlobalsTest, WebGlobalsAreThereButNotEnumerable)
{
    // typeof gives 'function' for classes too. The last element counts 'crypto' among the
    // enumerable keys of the global object and must be 0.
    const JSONValue types = run(QStringLiteral(
        "[typeof TextEncoder, typeof TextDecoder, typeof atob, typeof btoa, typeof crypto.getRandomValues,"
        " typeof DOMException, typeof console.log, Object.keys(globalThis).filter(k => k === 'crypto').length]"));

    const QString function = QStringLiteral("function");
    EXPECT_TRUE(types == JSONValue(JSONArray{function, function, function, function, function, function, function, 0}))
        << describe(types);
}

} // namespace
