/*
 * Builds the bet rows of TRaceKaime from small sets of marks and compares them with rows worked
 * out by hand. Marks turns lists of horse numbers into the mark array, Make fills the table from
 * it and returns the row count, and Rows reads the table back so that the order of the rows is
 * compared too. The tests also cover the counts with every runner marked, marks that Make refuses
 * by throwing, and how far Clear reaches.
 */
#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "data/ClassRaceKaime.h"

namespace {

struct Row {
    int code, a, b, c;
    bool operator==(const Row &o) const { return code == o.code && a == o.a && b == o.b && c == o.c; }
};

std::ostream &operator<<(std::ostream &os, const Row &r) {
    return os << r.code << ":" << r.a << "," << r.b << "," << r.c;
}

// Marks as three lists of horse numbers (first, second, third place).
std::array<TRunnerMarks, 25> Marks(std::initializer_list<int> first, std::initializer_list<int> second = {},
                                   std::initializer_list<int> third = {}) {
    // Starts with no marks set. The horse number is the index itself, so entry 0 stays empty and a
    // number must not exceed 24.
    std::array<TRunnerMarks, 25> m{};
    for (int h : first)
        m[h][0] = 1;
    for (int h : second)
        m[h][1] = 1;
    for (int h : third)
        m[h][2] = 1;
    return m;
}

std::vector<Row> Rows(const TRaceKaime &t) {
    std::vector<Row> rows;
    // Rows are numbered from 1; Row(0) throws.
    for (int i = 1; i <= t.Count(); ++i) {
        const TKaimeRow &r = t.Row(i);
        rows.push_back({r.Kakeshiki, r.First, r.Second, r.Third});
    }
    return rows;
}

TEST(KaimeList, RowsOfEachBetType) {
    // The trio formation 4 / 2,6 / 1,2,6 shows the walk: 4-2-1 gives 1,2,4, 4-2-2 repeats a horse
    // and is dropped, 4-2-6 gives 2,4,6, 4-6-1 gives 1,4,6, and 4-6-2 is dropped because 2,4,6 is
    // already there. Each row is sorted, but the rows keep the order in which they were found.
    struct Case {
        const char *name;
        int betIndex;
        int runners;
        std::array<TRunnerMarks, 25> marks;
        std::vector<Row> rows;
    } cases[] = {
        {"win, two marked", 0, 8, Marks({5, 2}), {{1, 2, 0, 0}, {1, 5, 0, 0}}},
        {"win, none marked", 0, 8, Marks({}), {}},
        {"place", 1, 8, Marks({3}), {{2, 3, 0, 0}}},
        {"marks beyond the runner count are not walked", 0, 4, Marks({3, 6}), {{1, 3, 0, 0}}},
        {"quinella 1,2,3 in both places", 2, 8, Marks({1, 2, 3}, {1, 2, 3}),
         {{4, 1, 2, 0}, {4, 1, 3, 0}, {4, 2, 3, 0}}},
        {"quinella 5 / 3,5", 2, 8, Marks({5}, {3, 5}), {{4, 3, 5, 0}}},
        {"quinella 3,5 / 3", 2, 8, Marks({3, 5}, {3}), {{4, 3, 5, 0}}},
        {"wide as quinella", 3, 8, Marks({1, 2}, {1, 2}), {{5, 1, 2, 0}}},
        {"exacta 1,2 / 1,2", 4, 8, Marks({1, 2}, {1, 2}), {{6, 1, 2, 0}, {6, 2, 1, 0}}},
        {"trio, same three everywhere", 5, 8, Marks({1, 2, 3}, {1, 2, 3}, {1, 2, 3}), {{7, 1, 2, 3}}},
        {"trio formation", 5, 8, Marks({4}, {2, 6}, {1, 2, 6}),
         {{7, 1, 2, 4}, {7, 2, 4, 6}, {7, 1, 4, 6}}},
        {"trifecta formation", 6, 8, Marks({1}, {2, 3}, {2, 3}), {{8, 1, 2, 3}, {8, 1, 3, 2}}},
        {"bet index 7", 7, 8, Marks({1, 2}, {1, 2}, {1, 2}), {}},
        {"bet index -1", -1, 8, Marks({1}), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRaceKaime table;
        EXPECT_EQ(table.Make(c.betIndex, 0, c.runners, c.marks), static_cast<int>(c.rows.size()));
        EXPECT_EQ(Rows(table), c.rows);
    }
}

TEST(KaimeList, CountsWithEveryRunnerMarked) {
    std::array<TRunnerMarks, 25> all{};
    for (auto &m : all)
        m = {1, 1, 1};
    // With 18 runners, unordered pairs give 18*17/2 = 153 rows, ordered pairs 306, trios
    // 18*17*16/6 = 816 and trifectas 18*17*16 = 4896. Two runners cannot fill three places, so the
    // trifecta gives 0.
    struct Case {
        int betIndex;
        int runners;
        int rows;
    } cases[] = {
        {0, 18, 18}, {1, 24, 24}, {2, 18, 153}, {3, 18, 153}, {4, 18, 306}, {5, 18, 816}, {6, 18, 4896},
        {2, 24, 276}, {4, 24, 552}, {5, 3, 1}, {6, 3, 6}, {6, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "bet " << c.betIndex << ", " << c.runners << " runners");
        TRaceKaime table;
        EXPECT_EQ(table.Make(c.betIndex, 1, c.runners, all), c.rows);
    }
}

TEST(KaimeList, RefusedMarksLeaveNoRows) {
    TRaceKaime table;
    // Two rows are put in first, so the zero count below shows that a refused Make also drops the
    // rows of the call before.
    ASSERT_EQ(table.Make(0, 0, 8, Marks({1, 2})), 2);
    // A trio mark on horse 19.
    try {
        table.Make(5, 0, 19, Marks({1}, {2}, {19}));
        FAIL() << "no refusal";
    } catch (const TKaimeError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("19")));
    }
    EXPECT_EQ(table.Count(), 0);

    // 19 runners in every place give 5,814 trifecta rows: more than the table holds.
    std::array<TRunnerMarks, 25> all{};
    for (auto &m : all)
        m = {1, 1, 1};
    EXPECT_THROW(table.Make(6, 0, 19, all), TKaimeError);
    EXPECT_EQ(table.Count(), 0);
    // A trifecta on horses above 18 is fine while it fits.
    EXPECT_EQ(table.Make(6, 0, 24, Marks({24}, {19}, {1})), 1);
}

TEST(KaimeList, ClearEmptiesOneRowMore) {
    TRaceKaime table;
    ASSERT_EQ(table.Make(0, 0, 3, Marks({1, 2, 3})), 3);
    // Clearing 1 blanks rows 1 and 2 and leaves row 3 as it was. Row still reads rows past the
    // count, which is how the leftover can be seen.
    table.Clear(1);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Row(2).Kakeshiki, 0);
    EXPECT_EQ(table.Row(3).Kakeshiki, 1);
    EXPECT_THROW(table.Clear(4897), std::out_of_range);
    EXPECT_THROW(table.Row(0), std::out_of_range);
}

} // namespace
