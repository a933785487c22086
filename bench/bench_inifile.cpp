// Settings files far larger than the program writes (a session cache or Hanarei.ini
// grown by junk keys): reading one and looking every key up must stay linear in its size.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include "platform/IniFile.h"

namespace {

constexpr int kSections = 100;

// count keys spread over 100 sections, with a comment and a blank line in each section.
QByteArray LargeIni(int count) {
    QByteArray bytes;
    const int perSection = count / kSections;
    for (int s = 0; s < kSections; ++s) {
        bytes += "[Section" + QByteArray::number(s) + "]\r\n; junk keys\r\n";
        for (int k = 0; k < perSection; ++k)
            bytes += "Key" + QByteArray::number(s * perSection + k) + "=value " + QByteArray::number(k) + "\r\n";
        bytes += "\r\n";
    }
    return bytes;
}

// Read, look every key up in another case, write one key anew and make the bytes to save.
void BM_ReadAndLookUpEveryKey(benchmark::State &state) {
    const int count = int(state.range(0));
    const QByteArray bytes = LargeIni(count);
    const int perSection = count / kSections;
    for (auto _ : state) {
        TIniFile ini(QStringLiteral("large.ini"));
        ini.SetBytes(bytes);
        qsizetype found = 0;
        for (int s = 0; s < kSections; ++s) {
            const QString section = QStringLiteral("SECTION%1").arg(s);
            for (int k = 0; k < perSection; ++k)
                found += ini.ReadString(section, QStringLiteral("key%1").arg(s * perSection + k)).size();
        }
        ini.WriteString(QStringLiteral("Section0"), QStringLiteral("NewKey"), QStringLiteral("1"));
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(ini.Bytes());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReadAndLookUpEveryKey)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// All keys in one section, as a grown tolvasetting.ini has them.
void BM_OneSectionOf100000Keys(benchmark::State &state) {
    QByteArray bytes = "[Cache]\r\n";
    for (int k = 0; k < 100000; ++k)
        bytes += "Key" + QByteArray::number(k) + "=" + QByteArray::number(k) + "\r\n";
    for (auto _ : state) {
        TIniFile ini(QStringLiteral("cache.ini"));
        ini.SetBytes(bytes);
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("cache"), QStringLiteral("key99999")));
        benchmark::DoNotOptimize(ini.ValueExists(QStringLiteral("Cache"), QStringLiteral("missing")));
    }
}
BENCHMARK(BM_OneSectionOf100000Keys)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
