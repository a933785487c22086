// Filling the bet navigator's grid: 4,896 combination rows (a full trifecta of 18 runners)
// of 17 columns, check box included, and drawing its first screen.
#include <benchmark/benchmark.h>

#include <QPixmap>

#include "platform/ui/AdvGrid.h"

namespace {

// Times three uses of one grid setup: filling from a lone header row, filling over rows already
// there, and grabbing the widget as a pixmap. MakeGrid sets up the columns and Fill writes the
// rows, so the benchmarks differ in what they do before and inside the timed loop. Row 0 is left
// for the header, which is why data rows run from 1 to kRows. Each benchmark deletes its own grid
// at the end.
constexpr int kRows = 4896;
constexpr int kCols = 17;

void Fill(TAdvGrid &grid) {
    static const QString kTypeName = QString::fromUtf8("３連単");
    grid.BeginUpdate();
    grid.SetRowCount(kRows + 1);
    int row = 1;
    // The row test in each loop head stops the filling at kRows. With 18 runners this falls
    // together with the natural end of the loops: 18 × 17 × 16 = 4,896 triples without a repeated
    // runner.
    for (int a = 1; a <= 18 && row <= kRows; ++a)
        for (int b = 1; b <= 18 && row <= kRows; ++b)
            for (int c = 1; c <= 18 && row <= kRows; ++c) {
                if (a == b || b == c || a == c)
                    continue;
                grid.ClearRow(row);
                grid.SetCell(1, row, QString::number(row));
                grid.AddCheckBox(2, row, true);
                grid.SetCell(3, row, kTypeName);
                grid.SetCell(4, row, QString::asprintf("%.2d>%.2d>%.2d", a, b, c));
                // Odds are made from the runner numbers: 1>2>3 gives 123 / 10.0, shown as 12.3.
                grid.SetCell(5, row, QString::asprintf("%.1f", (a * 100 + b * 10 + c) / 10.0));
                grid.SetCell(8, row, QString::number(a));
                grid.SetCell(9, row, QString::number(b));
                grid.SetCell(10, row, QString::number(c));
                grid.SetCell(11, row, QStringLiteral("8"));
                grid.SetCell(16, row, QStringLiteral("1"));
                ++row;
            }
    grid.EndUpdate();
}

TAdvGrid *MakeGrid() {
    auto *grid = new TAdvGrid;
    grid->SetColCount(kCols);
    grid->SetFixedCols(1);
    const int widths[kCols] = {10, 46, 60, 60, 70, 60, 70, 70, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int c = 0; c < kCols; ++c)
        grid->SetColWidth(c, widths[c]);
    grid->SetEditing(true);
    grid->resize(600, 500);
    return grid;
}

void BM_FillNavigatorGrid(benchmark::State &state) {
    TAdvGrid *grid = MakeGrid();
    for (auto _ : state) {
        state.PauseTiming();
        // Drops the data rows of the round before, untimed, so that Fill has to grow the grid from
        // its header row again.
        grid->SetRowCount(1);
        state.ResumeTiming();
        Fill(*grid);
        benchmark::DoNotOptimize(grid->Cell(4, kRows));
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
    delete grid;
}
BENCHMARK(BM_FillNavigatorGrid)->Unit(benchmark::kMillisecond);

// A refill of a grid that already has its rows (the odds re-fetch, a second bet button).
void BM_RefillNavigatorGrid(benchmark::State &state) {
    TAdvGrid *grid = MakeGrid();
    Fill(*grid);
    for (auto _ : state) {
        Fill(*grid);
        benchmark::DoNotOptimize(grid->Cell(4, kRows));
    }
    delete grid;
}
BENCHMARK(BM_RefillNavigatorGrid)->Unit(benchmark::kMillisecond);

void BM_PaintFirstScreen(benchmark::State &state) {
    TAdvGrid *grid = MakeGrid();
    Fill(*grid);
    grid->show();
    for (auto _ : state) {
        QPixmap shot = grid->grab();
        benchmark::DoNotOptimize(shot);
    }
    delete grid;
}
BENCHMARK(BM_PaintFirstScreen)->Unit(benchmark::kMillisecond);

} // namespace
