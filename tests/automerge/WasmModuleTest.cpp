// The package's module compiled to C and run natively: its values' JavaScript semantics, and the same
// document bytes, answers and refusals as the package itself under Node for the same calls.
#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeHost.h"
#include "automerge/AutomergeTree.h"
#include "automerge/engine/WasmModule.h"
#include "automerge/engine/WasmPackage.h"
#include "platform/JsonReader.h"
#include "platform/ProcessMemory.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <unistd.h>
#include <limits>
#include <malloc.h>
#include <vector>

namespace {

// The report of the package's own calls under Node (tests/automerge/NodePackage.cjs, the installed npm
// package); empty, with a failure, when Node cannot run them.
JSONObject packageUnderNode(const QString& mode)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    EXPECT_FALSE(node.isEmpty()) << "Node.js is needed (scripts/install-deps installs it)";
    QTemporaryDir folder;
    // Node answers through a file, so its output streams stay free for error text. The folder and
    // the report go when this function returns, so the report is read whole before that.
    const QString reportPath = folder.filePath(QStringLiteral("report.json"));
    QProcess process;
    process.start(node,
                  {QwTest::sourceDir() + QStringLiteral("/tests/automerge/NodePackage.cjs"),
                   QwTest::sourceDir() + QStringLiteral("/third_party/automerge/node_modules/@automerge/automerge"),
                   mode, reportPath});
    // Up to a minute. The checks here are EXPECT and not ASSERT because the function returns a
    // value; after a failure it goes on and gives back an empty report.
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << process.readAllStandardError().toStdString();
    QFile file(reportPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    auto report = JsonReader::read(file.readAll());
    EXPECT_TRUE(report && report->is<JSONObject>());
    return report && report->is<JSONObject>() ? *report->as<JSONObject>() : JSONObject();
}

// A text of a report, as gtest prints it readably.
std::string textOf(const JSONObject& object, const QString& key)
{
    // A key that is absent or holds no string gives a marker and not an empty string, so it cannot
    // pass as equal to an empty answer.
    const JSONValue value = object.value(key);
    return value.is<QString>() ? value.as<QString>()->toStdString() : std::string("(missing)");
}

TEST(WasmJs, NumbersAreWrittenAsJavaScriptWritesThem)
{
    // The pairs sit on the edges of JavaScript's rules: 1e20 is still written in full and 1e21
    // takes an exponent, 0.000001 is plain and 1.5e-7 is not. 9007199254740993 is 2^53 + 1, which
    // a double cannot hold, so it is already 9007199254740992 when it gets here. Negative zero
    // loses its sign.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {1.5e-7, "1.5e-7"},
        {0.000001, "0.000001"},
        {123.456, "123.456"},
        {9007199254740993.0, "9007199254740992"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(WasmJs::numberText(number).toStdString(), text) << number;
}

TEST(WasmJs, ObjectsKeepJavaScriptsKeyOrderAndStringifyAsJsonDoes)
{
    WasmHeap heap;
    WasmHeap::Scope scope(heap);
    WasmValue* object = heap.object();
    object->setProperty(u"b"_qs, heap.number(1));
    object->setProperty(u"10"_qs, heap.string(u"ten"_qs));
    object->setProperty(u"a"_qs, WasmHeap::undefined());
    // A null pointer is JavaScript's null, while undefined is a value of its own; stringify below
    // treats the two differently.
    object->setProperty(u"2"_qs, nullptr);
    // The second write to b changes its value but not its place, so b still comes before a.
    object->setProperty(u"b"_qs, heap.string(u"q\"\n\u00e9"_qs));
    QStringList keys;
    for (const auto& [key, value] : object->properties())
        keys.append(key);
    // Keys that are whole numbers come first in numeric order, 2 before 10, though 10 was set
    // earlier and sorts first as text. The others follow in the order they were first set.
    EXPECT_EQ(keys, (QStringList{u"2"_qs, u"10"_qs, u"b"_qs, u"a"_qs}));
    // The member a is undefined and so is left out, while the null under 2 is written.
    EXPECT_EQ(WasmJs::stringify(object),
              std::optional<QString>(u"{\"2\":null,\"10\":\"ten\",\"b\":\"q\\\"\\n\u00e9\"}"_qs));

    WasmValue* array = heap.array();
    array->push(heap.number(1.5));
    array->push(WasmHeap::undefined());
    array->push(heap.string(QString(QChar(0xd800))));
    // In an array undefined cannot be left out without moving what follows, so it is written as
    // null. Half a surrogate pair is no valid text and is written as an escape.
    EXPECT_EQ(WasmJs::stringify(array), std::optional<QString>(u"[1.5,null,\"\\ud800\"]"_qs));
    // JSON has no form for a BigInt; JavaScript throws here, and stringify gives no text.
    EXPECT_EQ(WasmJs::stringify(heap.bigInt(1)), std::nullopt);
    // Joining an array writes undefined as nothing, hence the two commas in a row, and leaves the
    // lone surrogate as it is.
    EXPECT_EQ(WasmJs::toString(array), u"1.5,,"_qs + QChar(0xd800));
}

TEST(WasmJs, LooseEqualityAndOrderFollowJavaScript)
{
    WasmHeap heap;
    WasmHeap::Scope scope(heap);
    EXPECT_TRUE(WasmJs::looseEquals(WasmHeap::undefined(), nullptr));
    EXPECT_TRUE(WasmJs::looseEquals(heap.number(1), heap.string(u"1"_qs)));
    EXPECT_TRUE(WasmJs::looseEquals(heap.bigInt(5), heap.number(5)));
    // NaN equals nothing, itself included, and two objects are equal only when they are the same
    // object, however alike they look.
    EXPECT_FALSE(WasmJs::looseEquals(heap.number(std::nan("")), heap.number(std::nan(""))));
    EXPECT_FALSE(WasmJs::looseEquals(heap.object(), heap.object()));
    EXPECT_EQ(WasmJs::lessThan(heap.bigInt(-3), heap.number(-2.5)), std::optional<bool>(true));
    // Strings are ordered by code unit and not by alphabet: B is 0x42 and a is 0x61.
    EXPECT_EQ(WasmJs::lessThan(heap.string(u"B"_qs), heap.string(u"a"_qs)), std::optional<bool>(true));
    // A comparison with NaN answers false here, not an empty optional.
    EXPECT_EQ(WasmJs::lessThan(heap.number(1), heap.number(std::nan(""))), std::optional<bool>(false));
}

TEST(WasmHeap, ValuesLiveWhileAScopeOrTheModuleHoldsThem)
{
    WasmHeap heap;
    void* table[3] = {nullptr, nullptr, nullptr};
    const std::size_t before = WasmValue::liveValues();
    {
        WasmHeap::Scope scope(heap);
        WasmValue* kept = heap.object();
        kept->setProperty(u"inner"_qs, heap.array());
        heap.string(u"dropped"_qs);
        // The three are the object, the array inside it and the string.
        EXPECT_EQ(WasmValue::liveValues(), before + 3);
        // The same value goes into two slots, so clearing one of them must not end it.
        qwWasmExternrefSet(&table[1], kept);
        qwWasmExternrefSet(&table[2], kept);
    }
    // The kept object and its member stay while a slot of the module's table holds them; the string went
    // with the scope.
    EXPECT_EQ(WasmValue::liveValues(), before + 2);
    qwWasmExternrefSet(&table[1], nullptr);
    // Neither null nor undefined counts as a live value, so after both writes the slots hold
    // nothing that is counted.
    qwWasmExternrefSet(&table[2], WasmHeap::undefined());
    // What a write replaced stays until the call that wrote it is over: the module may still pass it on.
    EXPECT_EQ(WasmValue::liveValues(), before + 2);
    WasmHeap::letGoOfReplaced();
    EXPECT_EQ(WasmValue::liveValues(), before);

    {
        WasmHeap::Scope scope(heap);
        qwWasmExternrefSet(&table[0], heap.string(u"left in the table"_qs));
    }
    EXPECT_EQ(WasmValue::liveValues(), before + 1);
    // Unlike a write through qwWasmExternrefSet, this lets go of the values at once and clears the
    // slots, with no call to letGoOfReplaced needed.
    WasmHeap::letGoOfTable(table, std::size(table));
    EXPECT_EQ(WasmValue::liveValues(), before);
    EXPECT_EQ(table[0], nullptr);
}

// A call that held a great many values (a whole read of a long script) leaves no room for them behind: the
// list of values its scope held and the list of table writes it replaced let go of what they grew to, and
// the next call starts afresh.
TEST(WasmHeap, ALargeCallLeavesNoRoomForItsValuesBehind)
{
    ProcessMemory::returnFreedBlocks(); // lists past 128 KiB are mapped on their own, and so counted here
    WasmHeap heap;
    constexpr std::size_t count = 100'000; // 800 KB of room in each list
    std::vector<void*> table(count, nullptr);
    // hblkhd is the number of bytes in blocks mapped on their own. It is read after the table is
    // allocated, so the table's 800 KB is in both readings and cancels out.
    const std::size_t before = mallinfo2().hblkhd;

    {
        WasmHeap::Scope scope(heap);
        for (std::size_t i = 0; i < count; ++i) {
            // Each slot is written twice so that the second write replaces a real value. That
            // gives the scope 200,000 values to hold and the list of replaced values one number
            // for each slot.
            qwWasmExternrefSet(&table[i], heap.number(double(i)));
            qwWasmExternrefSet(&table[i], heap.number(-double(i)));
        }
    }
    WasmHeap::letGoOfReplaced();
    WasmHeap::letGoOfTable(table.data(), table.size());

    // The readings are made signed before they are subtracted, since fewer mapped bytes at the end
    // would otherwise wrap to a huge number. The bound lies well under the 800 KB that one list
    // left behind would take.
    EXPECT_LT(std::ptrdiff_t(mallinfo2().hblkhd) - std::ptrdiff_t(before), std::ptrdiff_t(256 * 1024));
}

// A value made where values of every kind were just let go holds nothing of them (a heap that reuses
// their memory must make each new value whole).
TEST(WasmHeap, AValueMadeWhereAnotherWasLetGoHoldsNothingOfIt)
{
    WasmHeap heap;
    const std::size_t before = WasmValue::liveValues();
    // Makes nine values in each of 64 rounds, one of each kind used here and two strings' worth of
    // links between them: the object holds a string and the array holds the object. All of them
    // are let go when the scope ends with the call.
    const auto fill = [&heap] {
        WasmHeap::Scope scope(heap);
        for (int i = 0; i < 64; ++i) {
            WasmValue* object = heap.object();
            object->setProperty(u"key"_qs, heap.string(u"held"_qs));
            WasmValue* array = heap.array();
            array->push(object);
            // 2^100 does not fit 64 bits, so remains of it would show in more than the low half of
            // a reused value.
            array->push(heap.bigInt(__int128(1) << 100));
            heap.bytes(QByteArray("\x01\x02", 2));
            heap.error(u"RangeError"_qs, u"out of range"_qs);
            heap.function([](WasmValue*, const std::vector<WasmValue*>&) { return WasmHeap::undefined(); });
            heap.date(1700000000000.0);
            heap.symbol(u"described"_qs);
        }
    };
    fill();
    EXPECT_EQ(WasmValue::liveValues(), before);

    // This scope stays open to the end of the test, so the loop's values stay live together and
    // none of them takes the place of another.
    WasmHeap::Scope scope(heap);
    // 64 * 9 is the number of values fill let go, 576. Each round makes four, so the loop makes
    // more values than there were freed places.
    for (int i = 0; i < 64 * 9; ++i) {
        WasmValue* object = heap.object();
        EXPECT_EQ(object->kind(), WasmValue::Kind::Object);
        EXPECT_TRUE(object->properties().empty());
        EXPECT_EQ(object->property(u"key"_qs), WasmHeap::undefined());
        WasmValue* array = heap.array();
        EXPECT_TRUE(array->elements().empty());
        EXPECT_TRUE(array->properties().empty());
        WasmValue* number = heap.number(0.5);
        EXPECT_EQ(number->kind(), WasmValue::Kind::Number);
        EXPECT_EQ(number->number(), 0.5);
        // Fields that belong to other kinds are read from the number on purpose: they must be
        // empty, whatever kind of value was there before.
        EXPECT_EQ(number->bigInt(), 0);
        EXPECT_TRUE(number->string().isNull());
        EXPECT_TRUE(number->errorName().isNull());
        EXPECT_TRUE(number->bytes().isEmpty());
        EXPECT_FALSE(number->callable());
        WasmValue* text = heap.string(u"new"_qs);
        EXPECT_EQ(text->string(), u"new"_qs);
        EXPECT_TRUE(text->errorName().isNull());
    }
    // Four values a round are an object, an array, a number and a string, 2304 in all. Reading the
    // absent key adds none.
    EXPECT_EQ(WasmValue::liveValues(), before + 64 * 9 * 4);
}

// The module instantiated once for these tests, with the imports' host.
struct Instance {
    w2c_automerge module{};
    WasmHeap heap;
    WasmImportHost host;

    Instance()
    {
        // The thread is made ready before anything of the module is touched.
        qwWasmThreadStart();
        // Instantiation is handed the host, so its pointers to the module and the heap are filled
        // in first.
        host.instance = &module;
        host.heap = &heap;
        wasm2c_automerge_instantiate(&module, &host);
        // The memory has an address only once the module is instantiated. It is registered before
        // the start export runs, and the destructor takes it out again by the same address.
        qwWasmMemoryAdd(module.w2c_memory.data);
        w2c_automerge_0x5F_wbindgen_start(&module);
    }
    ~Instance()
    {
        // The order matters: the memory is taken out of the register while its address still
        // stands, and the table's values are let go while the table still exists. The heap is a
        // member and is destroyed after this body, so it outlives both steps.
        qwWasmMemoryRemove(module.w2c_memory.data);
        WasmHeap::letGoOfTable(module.w2c_0x5F_wbindgen_externrefs.data, module.w2c_0x5F_wbindgen_externrefs.size);
        wasm2c_automerge_free(&module);
    }

    // Takes a value out of the module's table and gives its slot back. The slot is read first,
    // since dealloc frees it for another value. The plain pointer returned does not hold the
    // value; the callers here keep a Scope open around it.
    WasmValue* take(u32 index)
    {
        WasmValue* v = static_cast<WasmValue*>(module.w2c_0x5F_wbindgen_externrefs.data[index]);
        w2c_automerge_0x5F_externref_table_dealloc(&module, index);
        return v;
    }
};

TEST(WasmModule, MakesTheSameDocumentBytesAsThePackageUnderNode)
{
    // Sixteen bytes in hex. The actor and the commit time go into the saved bytes, so all three
    // ways of making the document must use the same ones.
    const QString actor = u"a1"_qs.repeated(16);
    // The engine, through the layer.
    auto host = AutomergeHost::forThisThread();
    ASSERT_TRUE(host);
    auto doc = AutomergeDocument::create(*host, AutomergeActorId::fromHex(actor));
    ASSERT_TRUE(doc);
    auto list = doc->putObject(AutomergeObjectId::root(), u"elements"_qs, AutomergeObjectType::List);
    ASSERT_TRUE(list);
    for (int i = 0; i < 3; ++i) {
        auto line = doc->insertObject(*list, i, AutomergeObjectType::Map);
        ASSERT_TRUE(line);
        ASSERT_TRUE(doc->put(*line, u"id"_qs, qint64(1000000001 + i)));
        auto text = doc->putObject(*line, u"text"_qs, AutomergeObjectType::Text);
        ASSERT_TRUE(text);
        // The accented letter takes two bytes in UTF-8 and the emoji is a surrogate pair in
        // UTF-16, so a wrong conversion or length on the way in would change the bytes.
        ASSERT_TRUE(doc->splice(*text, 0, 0, u"Line %1: caf\u00e9 \U0001F600"_qs.arg(i)));
    }
    ASSERT_TRUE(doc->commit(u"Build"_qs, QDateTime::fromSecsSinceEpoch(1700000000)));
    auto expected = doc->save();
    ASSERT_TRUE(expected);

    // The same edits straight through the module's exports.
    Instance run;
    QByteArray saved;
    QString failure;
    {
        WasmHeap::Scope scope(run.heap);
        WasmHeap& h = run.heap;
        WasmValue* options = h.object();
        options->setProperty(u"actor"_qs, h.string(actor));
        u32 docPointer = 0;
        // The lambda returns nothing and a trap leaves it midway, so results go into variables
        // outside it, and end.kind is checked before they are used.
        WasmCallEnd end = wasmCall([&] {
            // The results are the document's pointer in i0, the table slot of an error in i1, and
            // a nonzero i2 when the call failed.
            const wasm_multi_iii made = w2c_automerge_create(&run.module, options);
            if (made.i2) {
                failure = WasmJs::toString(run.take(made.i1));
                return;
            }
            docPointer = made.i0;
        });
        ASSERT_EQ(end.kind, WasmCallEnd::Kind::Returned);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        WasmValue* elements = nullptr;
        end = wasmCall([&] {
            // The last argument tells by its type what to make: an empty array makes a list, an
            // object a map and an empty string a text. On a refusal elements stays null and the
            // check after the call fails.
            const wasm_multi_iii made = w2c_automerge_automerge_putObject(
                &run.module, docPointer, h.string(u"_root"_qs), h.string(u"elements"_qs), h.array());
            if (!made.i2)
                elements = run.take(made.i0);
        });
        ASSERT_EQ(end.kind, WasmCallEnd::Kind::Returned);
        ASSERT_TRUE(elements);
        for (int i = 0; i < 3; ++i) {
            WasmValue* line = nullptr;
            end = wasmCall([&] {
                // This export answers with a string in the module's memory, its pointer in i0 and
                // its length in i1, and i3 tells of a failure. The string is copied into a heap
                // value before its memory is freed.
                const wasm_multi_iiii made =
                    w2c_automerge_automerge_insertObject(&run.module, docPointer, elements, i, h.object());
                if (made.i3)
                    return;
                line = h.string(WasmMemory::string(run.host, made.i0, made.i1));
                w2c_automerge_0x5F_wbindgen_free(&run.module, made.i0, made.i1, 1);
            });
            ASSERT_TRUE(line);
            WasmValue* text = nullptr;
            const QString body = u"Line %1: caf\u00e9 \U0001F600"_qs.arg(i);
            end = wasmCall([&] {
                // The type is named because a JavaScript number alone does not say whether it is
                // an integer; the layer's qint64 above must give the same operation.
                wasm_multi_ii put = w2c_automerge_automerge_put(&run.module, docPointer, line, h.string(u"id"_qs),
                                                                h.number(1000000001 + i), h.string(u"int"_qs));
                if (put.i1)
                    return;
                const wasm_multi_iii made = w2c_automerge_automerge_putObject(&run.module, docPointer, line,
                                                                              h.string(u"text"_qs), h.string({}));
                if (made.i2)
                    return;
                text = run.take(made.i0);
                put = w2c_automerge_automerge_splice(&run.module, docPointer, text, 0, 0, h.string(body));
                // A refused splice clears text, so the one check after the call covers the put,
                // the new object and the splice.
                if (put.i1)
                    text = nullptr;
            });
            ASSERT_EQ(end.kind, WasmCallEnd::Kind::Returned);
            ASSERT_TRUE(text);
        }
        WasmValue* bytes = nullptr;
        end = wasmCall([&] {
            const WasmMemory::Written message = WasmMemory::writeString(run.host, u"Build"_qs);
            w2c_automerge_automerge_commit(&run.module, docPointer, message.pointer, message.length, 1, 1700000000);
            // save returns the value itself and not a slot of the table, so there is nothing to
            // take here.
            bytes = static_cast<WasmValue*>(w2c_automerge_automerge_save(&run.module, docPointer));
            w2c_automerge_0x5F_wbg_automerge_free(&run.module, docPointer, 1);
        });
        ASSERT_EQ(end.kind, WasmCallEnd::Kind::Returned);
        ASSERT_TRUE(bytes && bytes->kind() == WasmValue::Kind::Bytes);
        // Copied out of the value, which may go when the scope closes, for the comparisons that
        // follow.
        saved = bytes->bytes();
    }
    EXPECT_EQ(saved.toHex(), expected->toHex());
    // The package itself, for the same calls.
    EXPECT_EQ(QString::fromLatin1(saved.toHex()).toStdString(), textOf(packageUnderNode(u"lines"_qs), u"saved"_qs));
}

// A read far beyond the module's memory (a document pointer near 4 GiB) ends the call as a trap, and the
// instance's thread goes on: a later call of a fresh instance works.
TEST(WasmModule, AnAccessOutsideTheMemoryIsATrap)
{
    {
        // A block of its own, so that the trapped instance is taken down before the next one is
        // made.
        Instance run;
        const WasmCallEnd end = wasmCall([&] { w2c_automerge_automerge_getActorId(&run.module, 0xfffff000u); });
        EXPECT_EQ(end.kind, WasmCallEnd::Kind::Trapped);
        EXPECT_EQ(end.trap, WASM_RT_TRAP_OOB);
    }
    Instance again;
    WasmHeap::Scope scope(again.heap);
    u32 made = 0;
    const WasmCallEnd end = wasmCall([&] { made = w2c_automerge_create(&again.module, again.heap.object()).i0; });
    EXPECT_EQ(end.kind, WasmCallEnd::Kind::Returned);
    EXPECT_NE(made, 0u);
}

// A trap in a call that holds many values still ends that instance, and one made after it on the same
// thread answers whole; every value goes with its instance.
TEST(WasmPackage, ATrapAmongManyValuesEndsTheInstanceAndTheNextAnswersWhole)
{
    // Counted before the first round and compared after each, so a value left behind by any round
    // shows.
    const std::size_t before = WasmValue::liveValues();
    for (int round = 0; round < 3; ++round) {
        QString error;
        {
            std::unique_ptr<WasmPackage> trapped = WasmPackage::make(&error);
            ASSERT_TRUE(trapped) << error.toStdString();
            WasmHeap& h = trapped->heap();
            // Declared after the package whose heap it uses, so it closes before that package is
            // destroyed.
            WasmHeap::Scope scope(h);
            // Two values a turn, so 40,000 are held when the trap comes.
            for (int i = 0; i < 20000; ++i)
                h.object()->setProperty(u"n"_qs, h.number(i));
            auto made = trapped->create(h.object());
            ASSERT_TRUE(made);
            auto outside = trapped->call(0xfffff000u, u"getActorId"_qs, {});
            ASSERT_FALSE(outside);
            // The layer over the module reports the trap as the error JavaScript would throw for
            // it.
            EXPECT_EQ(outside.error().name, u"RuntimeError"_qs);
            EXPECT_EQ(outside.error().message, u"index out of bounds"_qs);
            EXPECT_TRUE(trapped->isTerminated());
            // The document's pointer was good, but the instance is finished: the call is refused
            // with a message of its own and not with another trap.
            auto after = trapped->call(*made, u"getHeads"_qs, {});
            ASSERT_FALSE(after);
            EXPECT_EQ(after.error().message, u"Module terminated"_qs);
        }
        std::unique_ptr<WasmPackage> next = WasmPackage::make(&error);
        ASSERT_TRUE(next) << error.toStdString();
        {
            WasmHeap& h = next->heap();
            WasmHeap::Scope scope(h);
            auto made = next->create(h.object());
            ASSERT_TRUE(made);
            auto text = next->call(*made, u"putObject"_qs, {h.string(u"_root"_qs), h.string(u"text"_qs), h.string({})});
            ASSERT_TRUE(text);
            ASSERT_TRUE(
                next->call(*made, u"splice"_qs, {*text, h.number(0), h.number(0), h.string(u"after the trap"_qs)}));
            auto read = next->call(*made, u"text"_qs, {*text});
            ASSERT_TRUE(read);
            EXPECT_EQ((*read)->string(), u"after the trap"_qs);
            next->free(*made);
        }
        // The scope has closed with the block above; the package goes now, so that the count
        // leaves nothing of this round out.
        next.reset();
        EXPECT_EQ(WasmValue::liveValues(), before) << "round " << round;
    }
}

// A trap leaves the thread's fault signals as they were before the call, so a second fault of the module
// on the same thread is a trap again (with SIGSEGV left blocked, the kernel would end the process).
TEST(WasmModule, AfterATrapTheNextFaultOfTheThreadIsATrapToo)
{
    for (int round = 0; round < 3; ++round) {
        Instance run;
        const WasmCallEnd end = wasmCall([&] { w2c_automerge_automerge_getActorId(&run.module, 0xfffff000u); });
        EXPECT_EQ(end.kind, WasmCallEnd::Kind::Trapped) << "round " << round;
        EXPECT_EQ(end.trap, WASM_RT_TRAP_OOB) << "round " << round;
        sigset_t blocked;
        sigemptyset(&blocked);
        // With no new set given, the call changes nothing and only reads the thread's mask. The
        // system blocks a signal while its handler runs, and a trap leaves the handler without
        // returning normally, so the mask has to be put back.
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &blocked), 0);
        EXPECT_FALSE(sigismember(&blocked, SIGSEGV)) << "round " << round;
        EXPECT_FALSE(sigismember(&blocked, SIGBUS)) << "round " << round;
    }
}

// A fault that is not the module's goes to the handler installed before the module's: here one that ends
// the process with a code of its own. Outside a call, and inside one but away from the module's memory.
void endWith42(int)
{
    // _exit may be called from a signal handler. It runs no destructors and no exit handlers, and
    // its code shows which handler ran.
    _exit(42);
}

void faultWithHandlerBefore(bool insideACall)
{
    // Installed before the Instance is made, so that the module's handler finds this one as the
    // one before it.
    struct sigaction action {};
    action.sa_handler = endWith42;
    sigaction(SIGSEGV, &action, nullptr);
    Instance run;
    // An address in the unmapped first page and outside the module's memory. It is volatile so
    // that the write really takes place.
    volatile int* nowhere = reinterpret_cast<volatile int*>(16);
    // Inside wasmCall only the address tells that the fault is not the module's, so being in a
    // call must not be enough to make it a trap.
    if (insideACall)
        wasmCall([&] { *nowhere = 1; });
    else
        *nowhere = 1;
}

TEST(WasmModuleDeathTest, AFaultThatIsNotTheModulesGoesToTheHandlerBefore)
{
    // This style runs the test program afresh for each death test, so the handlers that earlier
    // tests installed in this process are not there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(faultWithHandlerBefore(false), testing::ExitedWithCode(42), "");
    EXPECT_EXIT(faultWithHandlerBefore(true), testing::ExitedWithCode(42), "");
}

// What a signal does with the filter in place, for each handler before it and for a handler installed after
// it that hands it each signal first (as crash reporting does): as it would have done without the filter.
struct sigaction g_later {};

void endWith44(int, siginfo_t*, void*)
{
    _exit(44);
}

// Hands the signal to the filter first, as a crash reporter installed after it does; it declined if it returns.
void laterHandler(int signal, siginfo_t* info, void* context)
{
    // g_later holds the action that was in force when this handler was installed, the filter's,
    // and it is called as a plain function. If it ends the process or jumps away, the line below
    // is not reached.
    g_later.sa_sigaction(signal, info, context);
    _exit(45);
}

enum class Before {
    Default,
    Ignored,
    SigInfo
};
// A fault comes from the write itself, which is tried again if the handler returns; a sent signal
// has no such instruction, and the process simply goes on.
enum class Signal {
    Fault,
    Kill
};

// Ends the process in a way that tells who had the signal: 44 is the handler before the filter, 45
// the one after it once the filter has returned, 0 a sent signal that did nothing. The order of
// installing is the case under test: the earlier handler, the Instance, then the later handler.
void signalWith(Before before, bool handlerAfter, Signal signal)
{
    // Zeroed, which is the default action, so Before::Default needs no branch.
    struct sigaction action {};
    if (before == Before::Ignored)
        action.sa_handler = SIG_IGN;
    else if (before == Before::SigInfo) {
        action.sa_sigaction = endWith44;
        action.sa_flags = SA_SIGINFO;
    }
    sigaction(SIGSEGV, &action, nullptr);
    Instance run;
    if (handlerAfter) {
        struct sigaction later {};
        later.sa_sigaction = laterHandler;
        later.sa_flags = SA_SIGINFO;
        // The action replaced here goes into g_later, which laterHandler needs as soon as a signal
        // comes.
        sigaction(SIGSEGV, &later, &g_later);
    }
    if (signal == Signal::Kill) {
        kill(getpid(), SIGSEGV);
        _exit(0); // still here: the signal was ignored
    }
    *reinterpret_cast<volatile int*>(16) = 1;
    // Reached only if the write did not end the process; none of the expected endings is 1.
    _exit(1);
}

TEST(WasmModuleDeathTest, ASignalThatIsNotTheModulesDoesWhatItWouldHaveDoneWithoutTheFilter)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto killed = testing::KilledBySignal(SIGSEGV);
    EXPECT_EXIT(signalWith(Before::Default, false, Signal::Fault), killed, "");
    EXPECT_EXIT(signalWith(Before::Default, false, Signal::Kill), killed, "") << "a sent SIGSEGV is not lost";
    EXPECT_EXIT(signalWith(Before::Ignored, false, Signal::Fault), killed, "") << "a fault is never ignored";
    // The process outlives the ignored signal and reaches its own exit with 0.
    EXPECT_EXIT(signalWith(Before::Ignored, false, Signal::Kill), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(signalWith(Before::SigInfo, false, Signal::Fault), testing::ExitedWithCode(44), "");
    EXPECT_EXIT(signalWith(Before::SigInfo, false, Signal::Kill), testing::ExitedWithCode(44), "");
    // A handler installed after the filter gets back every signal the filter has no handler before it for.
    EXPECT_EXIT(signalWith(Before::Default, true, Signal::Fault), testing::ExitedWithCode(45), "");
    // The filter has no handler to pass the signal to and returns, and laterHandler then ends the
    // process with 45.
    EXPECT_EXIT(signalWith(Before::Default, true, Signal::Kill), testing::ExitedWithCode(45), "");
    EXPECT_EXIT(signalWith(Before::Ignored, true, Signal::Kill), testing::ExitedWithCode(45), "");
    // Here the filter does have a handler before it, which ends the process with 44, so control
    // never comes back to laterHandler.
    EXPECT_EXIT(signalWith(Before::SigInfo, true, Signal::Kill), testing::ExitedWithCode(44), "");
}

// A trap of the module's own, with a handler installed after the filter: the call ends as a trap.
TEST(WasmModuleDeathTest, AModuleFaultUnderALaterHandlerIsStillATrap)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // laterHandler gets the fault first and calls the filter, which must leave for wasmCall and
    // not return; a return would end the process with 45. 7 stands for the right trap and 8 for
    // any other end of the call.
    EXPECT_EXIT(
        {
            Instance run;
            struct sigaction later {};
            later.sa_sigaction = laterHandler;
            later.sa_flags = SA_SIGINFO;
            sigaction(SIGSEGV, &later, &g_later);
            const WasmCallEnd end = wasmCall([&] { w2c_automerge_automerge_getActorId(&run.module, 0xfffff000u); });
            _exit(end.kind == WasmCallEnd::Kind::Trapped && end.trap == WASM_RT_TRAP_OOB ? 7 : 8);
        },
        testing::ExitedWithCode(7), "");
}

} // namespace

namespace {

// The glue's calls on the native module, and the layer over them: the same answers, hashes and refusal texts
// as the package under Node.
// Values crossing into the module and back: each written into a map, a list and a list under a map under
// a list, then read value by value, whole (twice: the second read's values are made where the first's
// were let go), and as the patches of loading the saved document into an empty one.
TEST(WasmPackage, EveryValueComesBackAsWrittenByEveryRead)
{
    const QString astral = u"\U0001F3AC \U0001D11E caf\u00e9 \u05e9\u05dc\u05d5\u05dd"_qs;
    // The least int and the two greatest lie far beyond 2^53, up to which a double holds every
    // whole number, so they show whether a value was passed through a plain number. The names
    // serve as keys of the root map and must differ from each other and from list and outer.
    const struct Case {
        const char* name;
        AutomergeScalar value;
    } cases[] = {
        {"null", nullptr},
        {"true", true},
        {"false", false},
        {"zero", qint64(0)},
        {"the least int", std::numeric_limits<qint64>::min()},
        {"the greatest int", std::numeric_limits<qint64>::max()},
        {"the greatest uint", std::numeric_limits<quint64>::max()},
        {"a fraction", 0.1},
        {"a large float", -1.5e300},
        {"a counter", AutomergeCounter{-42}},
        {"a timestamp", AutomergeTimestamp{1700000000123}},
        {"no bytes", QByteArray()},
        {"bytes", QByteArray("\x00\xff\x10", 3)},
        {"an empty string", QString()},
        {"a long string", astral.repeated(5000)},
        {"astral characters", astral},
    };
    auto host = AutomergeHost::forThisThread();
    ASSERT_TRUE(host);
    auto doc = AutomergeDocument::create(*host, AutomergeActorId::fromHex(u"c3"_qs.repeated(16)));
    ASSERT_TRUE(doc);
    const AutomergeObjectId root = AutomergeObjectId::root();
    auto list = doc->putObject(root, u"list"_qs, AutomergeObjectType::List);
    auto outer = doc->putObject(root, u"outer"_qs, AutomergeObjectType::List);
    ASSERT_TRUE(list && outer);
    auto middle = doc->insertObject(*outer, 0, AutomergeObjectType::Map);
    ASSERT_TRUE(middle);
    auto inner = doc->putObject(*middle, u"inner"_qs, AutomergeObjectType::List);
    ASSERT_TRUE(inner);
    // Each value is inserted at the end, so index i in both lists is case i, which the reads below
    // rely on.
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        ASSERT_TRUE(doc->put(root, QString::fromLatin1(cases[i].name), cases[i].value)) << cases[i].name;
        ASSERT_TRUE(doc->insert(*list, i, cases[i].value)) << cases[i].name;
        ASSERT_TRUE(doc->insert(*inner, i, cases[i].value)) << cases[i].name;
    }
    ASSERT_TRUE(doc->commit(u"Values"_qs, QDateTime::fromSecsSinceEpoch(1700000000)));
    auto saved = doc->save();
    ASSERT_TRUE(saved);

    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        // Turns the scalar that was written into the type that reads give back, so the two can be
        // compared.
        const AutomergeValue written = automergeValue(cases[i].value);
        auto inMap = doc->get(root, QString::fromLatin1(cases[i].name));
        auto inList = doc->get(*list, qint64(i));
        auto inInner = doc->get(*inner, qint64(i));
        // Two checks for each read: the call may fail, or it may succeed and find nothing there.
        ASSERT_TRUE(inMap && *inMap && inList && *inList && inInner && *inInner) << cases[i].name;
        EXPECT_EQ(**inMap, written) << cases[i].name;
        EXPECT_EQ(**inList, written) << cases[i].name;
        EXPECT_EQ(**inInner, written) << cases[i].name;
    }
    for (int read = 0; read < 2; ++read) {
        auto tree = doc->tree();
        ASSERT_TRUE(tree);
        const AutomergeTree* items = tree->entry(u"list");
        const AutomergeTree* nested = tree->entry(u"outer");
        ASSERT_TRUE(items && nested && nested->items.size() == 1);
        // The path is the one it was built by: the first item of outer is the map, and inner is a
        // member of it.
        const AutomergeTree* innerItems = nested->items[0].entry(u"inner");
        ASSERT_TRUE(innerItems);
        ASSERT_EQ(items->items.size(), qsizetype(std::size(cases)));
        ASSERT_EQ(innerItems->items.size(), qsizetype(std::size(cases)));
        for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
            const AutomergeValue written = automergeValue(cases[i].value);
            const AutomergeTree* inMap = tree->entry(QString::fromLatin1(cases[i].name));
            ASSERT_TRUE(inMap) << cases[i].name;
            EXPECT_EQ(inMap->value, written) << cases[i].name << ", read " << read;
            EXPECT_EQ(items->items[i].value, written) << cases[i].name << ", read " << read;
            EXPECT_EQ(innerItems->items[i].value, written) << cases[i].name << ", read " << read;
        }
    }

    auto copy = AutomergeDocument::create(*host);
    ASSERT_TRUE(copy);
    // The saved document is given as encoded changes to a document with no content, so its patches
    // describe everything in it.
    auto patches = copy->applyEncodedChangesWithPatches(*saved);
    ASSERT_TRUE(patches);
    QMap<QString, AutomergeValue> put;
    QList<AutomergeValue> insertedIntoList, insertedIntoInner;
    for (const AutomergePatch& patch : *patches) {
        // Only entries of the root map are kept here; their prop is a key, so it can be read as a
        // string.
        if (patch.action == AutomergePatch::Action::Put && patch.object == root && patch.values.size() == 1)
            put.insert(std::get<QString>(patch.prop), patch.values[0]);
        // One insert patch may carry several values, so they are gathered in order and not counted
        // by patch. The object ids of the first document hold in the copy, since they are made
        // from the actor and a counter.
        if (patch.action == AutomergePatch::Action::Insert && patch.object == *list)
            insertedIntoList += patch.values;
        if (patch.action == AutomergePatch::Action::Insert && patch.object == *inner)
            insertedIntoInner += patch.values;
    }
    // The sizes are asserted first, since the loop below indexes both lists.
    ASSERT_EQ(insertedIntoList.size(), qsizetype(std::size(cases)));
    ASSERT_EQ(insertedIntoInner.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const AutomergeValue written = automergeValue(cases[i].value);
        EXPECT_EQ(put.value(QString::fromLatin1(cases[i].name)), written) << cases[i].name;
        EXPECT_EQ(insertedIntoList[i], written) << cases[i].name;
        EXPECT_EQ(insertedIntoInner[i], written) << cases[i].name;
    }
}

TEST(WasmPackage, AnswersAsThePackageDoesUnderNode)
{
    const QString actor = u"b2"_qs.repeated(16);
    auto host = AutomergeHost::forThisThread();
    ASSERT_TRUE(host);
    auto doc = AutomergeDocument::create(*host, AutomergeActorId::fromHex(actor));
    ASSERT_TRUE(doc);
    auto text = doc->putObject(AutomergeObjectId::root(), u"text"_qs, AutomergeObjectType::Text);
    ASSERT_TRUE(text);
    ASSERT_TRUE(doc->splice(*text, 0, 0, u"Hello, caf\u00e9"_qs));
    auto hash = doc->commit(u"One"_qs, QDateTime::fromSecsSinceEpoch(1700000000));
    ASSERT_TRUE(hash && *hash);
    // An object id is a counter and an actor. This one is well formed, but the few edits made here
    // do not reach 99, so it names no object.
    auto refused = doc->put(AutomergeObjectId::fromText(QString(u"99@"_qs + actor)).value(), u"k"_qs, qint64(1));
    ASSERT_FALSE(refused);
    // The text has 11 characters, so 50 lies past its end.
    auto beyond = doc->splice(*text, 50, 0, u"x"_qs);
    ASSERT_FALSE(beyond);
    const JSONObject node = packageUnderNode(u"text"_qs);
    const JSONObject refusals =
        node.value(u"refusals"_qs).is<JSONObject>() ? *node.value(u"refusals"_qs).as<JSONObject>() : JSONObject();
    // A refusal absent from the report gives an empty object, and textOf then gives its marker, so
    // the comparison fails readably.
    const auto refusal = [&refusals](const QString& call) {
        const JSONValue value = refusals.value(call);
        return value.is<JSONObject>() ? *value.as<JSONObject>() : JSONObject();
    };
    EXPECT_EQ(text->text().toStdString(), textOf(node, u"text"_qs));
    EXPECT_EQ((*hash)->hex().toStdString(), textOf(node, u"hash"_qs));
    EXPECT_EQ(refused.error().message.toStdString(), textOf(refusal(u"putIntoMissingObject"_qs), u"message"_qs));
    EXPECT_EQ(beyond.error().message.toStdString(), textOf(refusal(u"spliceBeyondTheEnd"_qs), u"message"_qs));

    QString error;
    // The same edits again, now on the package without the layer. Actor, message and time are the
    // same, so the object id and the hash must equal those the layer gave.
    std::unique_ptr<WasmPackage> package = WasmPackage::make(&error);
    ASSERT_TRUE(package) << error.toStdString();
    WasmHeap& h = package->heap();
    WasmHeap::Scope scope(h);
    WasmValue* options = h.object();
    options->setProperty(u"actor"_qs, h.string(actor));
    auto made = package->create(options);
    ASSERT_TRUE(made);
    auto object = package->call(*made, u"putObject"_qs, {h.string(u"_root"_qs), h.string(u"text"_qs), h.string({})});
    ASSERT_TRUE(object) << object.error().message.toStdString();
    ASSERT_EQ((*object)->kind(), WasmValue::Kind::String);
    EXPECT_EQ((*object)->string(), text->text());
    ASSERT_TRUE(
        package->call(*made, u"splice"_qs, {*object, h.number(0), h.number(0), h.string(u"Hello, caf\u00e9"_qs)}));
    auto committed = package->call(*made, u"commit"_qs, {h.string(u"One"_qs), h.number(1700000000)});
    ASSERT_TRUE(committed);
    EXPECT_EQ(WasmJs::toString(*committed), (*hash)->hex());
    auto read = package->call(*made, u"text"_qs, {*object});
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)->string(), u"Hello, caf\u00e9"_qs);
    EXPECT_EQ((*read)->string().toStdString(), textOf(node, u"content"_qs));
    auto length = package->call(*made, u"length"_qs, {*object});
    ASSERT_TRUE(length);
    // Seven for the greeting with its comma and space and four for the word, in which the accented
    // letter counts once though it takes two bytes in UTF-8.
    EXPECT_EQ((*length)->number(), 11);
    EXPECT_TRUE(node.value(u"length"_qs) == JSONValue(double((*length)->number())));
    auto heads = package->call(*made, u"getHeads"_qs, {});
    ASSERT_TRUE(heads && (*heads)->kind() == WasmValue::Kind::Array);
    // One commit on a new document leaves one head, and that is the commit's own hash.
    ASSERT_EQ((*heads)->elements().size(), 1u);
    EXPECT_EQ(WasmJs::toString((*heads)->elements()[0]), (*hash)->hex());
    EXPECT_TRUE(node.value(u"heads"_qs) == JSONValue(JSONArray{(*hash)->hex()}));
    auto put = package->call(*made, u"put"_qs,
                             {h.string(u"99@"_qs + actor), h.string(u"k"_qs), h.number(1), h.string(u"int"_qs)});
    ASSERT_FALSE(put);
    EXPECT_EQ(put.error().message.toStdString(), textOf(refusal(u"putIntoMissingObject"_qs), u"message"_qs));
    EXPECT_EQ(put.error().name.toStdString(), textOf(refusal(u"putIntoMissingObject"_qs), u"name"_qs));
    auto spliced = package->call(*made, u"splice"_qs, {*object, h.number(50), h.number(0), h.string(u"x"_qs)});
    ASSERT_FALSE(spliced);
    EXPECT_EQ(spliced.error().message.toStdString(), textOf(refusal(u"spliceBeyondTheEnd"_qs), u"message"_qs));
    EXPECT_EQ(spliced.error().name.toStdString(), textOf(refusal(u"spliceBeyondTheEnd"_qs), u"name"_qs));
    // The refusals above are errors the module returned and not traps, so the instance must still
    // be usable.
    EXPECT_FALSE(package->isTerminated());
    auto unknown = package->call(*made, u"noSuchMethod"_qs, {});
    ASSERT_FALSE(unknown);
    // Only the error's name is compared here, not its message.
    EXPECT_EQ(unknown.error().name.toStdString(), textOf(refusal(u"unknownMethod"_qs), u"name"_qs));
    package->free(*made);
}

} // namespace
