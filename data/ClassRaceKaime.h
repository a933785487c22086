#pragma once
// The combination table of a race: the single combinations that the marks of the race
// card stand for, one bet per row, in the order the bet navigator shows them. Rows are
// numbered from 1; only rows 1..Count() are meaningful.
#include <QtGlobal>
#include <array>
#include <stdexcept>

struct TKaimeRow {
    quint8 Kakeshiki = 0; // bet type code: 1 win, 2 place, 4 quinella, 5 wide, 6 exacta,
                          // 7 trio, 8 trifecta; 0 in an emptied row
    quint8 First = 0;
    quint8 Second = 0;    // 0 for win and place
    quint8 Third = 0;     // 0 unless trio or trifecta
};

// Marks of one runner: [0] first place, [1] second, [2] third; 1 = marked.
using TRunnerMarks = std::array<quint8, 3>;

// A build refused because of its marks; what() is a message for the user.
class TKaimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TRaceKaime {
public:
    static constexpr int kMaxRows = 4896;

    // Rebuilds the table from the marks of runners 1..runnerCount (marks[h] for horse h)
    // for a bet index of the race card: 0 win, 1 place, 2 quinella, 3 wide, 4 exacta,
    // 5 trio, 6 trifecta; any other index gives 0 rows. The method index is not used
    // (the race card expresses the method through the marks). Returns the row count.
    // Throws TKaimeError, leaving 0 rows, when a trio mark lies on a horse above 18 or
    // the marks give more than kMaxRows rows.
    int Make(int betIndex, int methodIndex, int runnerCount, const std::array<TRunnerMarks, 25> &marks);

    // Rows 1..n+1 emptied (n at most kMaxRows), count 0.
    void Clear(int n);

    int Count() const { return count_; }
    // Row i, 1..kMaxRows + 1; throws std::out_of_range otherwise.
    const TKaimeRow &Row(int i) const;

private:
    void Append(quint8 code, int a, int b, int c);

    std::array<TKaimeRow, kMaxRows + 2> rows_{};
    int count_ = 0;
    std::array<bool, 19 * 19 * 19> trioSeen_{};
};
