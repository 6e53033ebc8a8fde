// What a keystroke costs the element list itself, in a plain list of element handles and in the chunked
// list: the new version made from the old with one element changed (the old one still held by a
// follower), the oldest version let go, and the search for where two versions part. The realistic script
// at 30, 120 and 480 pages.
#include "model/ScreenplayElementList.h"

#include "BenchScripts.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace ElementListBench {

QList<ScreenplayElement> script(benchmark::State& state)
{
    return QwBench::realisticScript(int(state.range(0))).elements;
}

// One keystroke's life of the list: the document's list copied and one element in the middle changed,
// the version before kept by a follower until the next keystroke, the one before that let go.
template<typename List> void editOneElement(benchmark::State& state)
{
    List current = script(state);
    List held = current;
    const qsizetype middle = current.size() / 2;
    ScreenplayElement typed = current.at(middle);
    qsizetype letters = 0;
    for (auto _ : state) {
        typed.setText(typed.text() + u'a');
        if (++letters == 50) {
            letters = 0;
            typed.setText(current.at(middle + 1).text());
        }
        List next = current;
        next.replace(middle, typed);
        held = std::move(current); // the version two keystrokes back goes here
        current = std::move(next);
        benchmark::DoNotOptimize(current);
    }
    state.counters["elements"] = double(current.size());
}

void BM_EditOneElement_PlainList(benchmark::State& state)
{
    editOneElement<QList<ScreenplayElement>>(state);
}
BENCHMARK(BM_EditOneElement_PlainList)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMicrosecond);

void BM_EditOneElement_ChunkedList(benchmark::State& state)
{
    editOneElement<ScreenplayElementList>(state);
}
BENCHMARK(BM_EditOneElement_ChunkedList)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMicrosecond);

// Where two versions part, as a follower looks for the edited stretch: a plain list compared a run of
// handles at a time (memcmp), the chunked list a chunk at a time.
void BM_FindEditedStretch_PlainList(benchmark::State& state)
{
    const QList<ScreenplayElement> before = script(state);
    QList<ScreenplayElement> after = before;
    const qsizetype middle = before.size() / 2;
    after[middle].setText(after[middle].text() + u'a');
    for (auto _ : state) {
        const qsizetype n = before.size();
        qsizetype prefix = 0;
        constexpr qsizetype run = 32;
        while (prefix + run <= n
               && std::memcmp(static_cast<const void*>(before.constData() + prefix),
                              static_cast<const void*>(after.constData() + prefix), run * sizeof(ScreenplayElement))
                   == 0)
            prefix += run;
        while (prefix < n && before[prefix].sharesStorageWith(after[prefix]))
            ++prefix;
        qsizetype suffix = 0;
        while (suffix + run <= n - prefix
               && std::memcmp(static_cast<const void*>(before.constData() + n - suffix - run),
                              static_cast<const void*>(after.constData() + n - suffix - run),
                              run * sizeof(ScreenplayElement))
                   == 0)
            suffix += run;
        while (suffix < n - prefix && before[n - 1 - suffix].sharesStorageWith(after[n - 1 - suffix]))
            ++suffix;
        benchmark::DoNotOptimize(prefix + suffix);
    }
}
BENCHMARK(BM_FindEditedStretch_PlainList)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMicrosecond);

void BM_FindEditedStretch_ChunkedList(benchmark::State& state)
{
    const ScreenplayElementList before = script(state);
    ScreenplayElementList after = before;
    const qsizetype middle = before.size() / 2;
    after[middle].setText(after.at(middle).text() + u'a');
    for (auto _ : state) {
        const qsizetype prefix = before.sharedPrefix(after);
        const qsizetype suffix = before.sharedSuffix(after, before.size() - prefix);
        benchmark::DoNotOptimize(prefix + suffix);
    }
}
BENCHMARK(BM_FindEditedStretch_ChunkedList)->Arg(30)->Arg(120)->Arg(480)->Unit(benchmark::kMicrosecond);

// A whole walk by index and by iterator, which followers that read every element make.
template<typename List> void walk(benchmark::State& state, bool byIndex)
{
    const List elements = script(state);
    for (auto _ : state) {
        qsizetype total = 0;
        if (byIndex) {
            for (qsizetype i = 0; i < elements.size(); ++i)
                total += elements[i].id();
        } else {
            for (const ScreenplayElement& element : elements)
                total += element.id();
        }
        benchmark::DoNotOptimize(total);
    }
}

void BM_WalkByIndex_PlainList(benchmark::State& state)
{
    walk<QList<ScreenplayElement>>(state, true);
}
BENCHMARK(BM_WalkByIndex_PlainList)->Arg(480)->Unit(benchmark::kMicrosecond);

void BM_WalkByIndex_ChunkedList(benchmark::State& state)
{
    walk<ScreenplayElementList>(state, true);
}
BENCHMARK(BM_WalkByIndex_ChunkedList)->Arg(480)->Unit(benchmark::kMicrosecond);

void BM_WalkByIterator_PlainList(benchmark::State& state)
{
    walk<QList<ScreenplayElement>>(state, false);
}
BENCHMARK(BM_WalkByIterator_PlainList)->Arg(480)->Unit(benchmark::kMicrosecond);

void BM_WalkByIterator_ChunkedList(benchmark::State& state)
{
    walk<ScreenplayElementList>(state, false);
}
BENCHMARK(BM_WalkByIterator_ChunkedList)->Arg(480)->Unit(benchmark::kMicrosecond);

} // namespace ElementListBench

BENCHMARK_MAIN();
