// Reading comma text: a vote-log line of many quoted items, with and without a NUL
// (a damaged file) after them. Both must grow linearly with the line.
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "platform/CommaText.h"

namespace {

QString QuotedLine(int items, bool nul) {
    QStringList list;
    list.reserve(items);
    for (int i = 0; i < items; ++i)
        list << QStringLiteral("i %1").arg(i);
    QString line = CommaText::Join(list);
    if (nul)
        line += QChar(0) + QStringLiteral(",\"tail\"");
    return line;
}

void BM_SplitQuoted(benchmark::State &state) {
    const QString line = QuotedLine(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(CommaText::Split(line));
    state.SetBytesProcessed(int64_t(state.iterations()) * line.size() * 2);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SplitQuoted)
    ->ArgsProduct({{12500, 25000, 50000, 100000}, {0, 1}})
    ->ArgNames({"items", "nul"})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
