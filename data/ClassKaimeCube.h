#pragma once
// The single combinations a bet stands for, as flags in a 19 x 19 x 19 cube indexed
// [first][second][third], 0 meaning no number at that place: a one-horse bet marks
// [a][0][0], a pair [a][b][0], a trio [a][b][c]. Unordered pairs and trios are marked
// ascending (the order of the payout record), bracket quinella methods 0 and 1 in the
// order the bet was logged.
#include <QString>
#include <QStringList>
#include <array>

class TKaimeCube {
public:
    static constexpr int kSize = 19;

    TKaimeCube() { Clear(); }

    // Clears the cube and marks the combinations of a bet: bet type 1..8, method "0".."9"
    // or "A", three flag strings of 18 characters (M1, M2, M3: for nagashi methods the axis,
    // the second axis and the partners) and the multi flag. A method whose requirement
    // fails, or an unknown type or method, marks nothing. A flag string shorter than 18
    // characters throws std::invalid_argument before anything is marked.
    void TenkaiKaime(int betType, const QString &method, const QStringList &masks, int multi);

    void Clear() {
        cells_.fill(0);
        single_ = false;
        count_ = 0;
    }
    // Throws std::out_of_range for an index outside 0..18.
    bool IsMarked(int first, int second, int third) const;
    // Marked cells with the first place 1..18 (the others 0..18), kept as they are marked.
    int Count() const { return count_; }
    // The combinations the bet last expanded is charged for: one for a single (method "0"),
    // every marked combination otherwise. The history counts a bet by it, and the stand-in
    // IPAT site charges it.
    int ChargedCount() const { return single_ ? 1 : Count(); }

private:
    void Mark(int a, int b, int c) {
        unsigned char &cell = cells_[Index(a, b, c)];
        if (cell == 0 && a > 0)
            ++count_;
        cell = 1;
    }
    static std::size_t Index(int a, int b, int c);
    // Every order of a trio.
    void MarkAllOrders(int a, int b, int c);
    void MarkPair(int a, int b, bool ascending);

    std::array<unsigned char, kSize * kSize * kSize> cells_{};
    bool single_ = false; // the expanded bet's method is "0"
    int count_ = 0;       // marked cells with a first place
};
