/*
 * Checks that a list of texts can be written as one comma-separated line and read back. Joining
 * quotes an item only where reading would otherwise change it, while splitting is looser and also
 * accepts blanks as separators and a quote left open. A NUL character ends the text wherever it
 * stands. Join and Split are tested alone with tables, then together on a round trip and on a very
 * long line.
 */
#include <gtest/gtest.h>

#include "platform/CommaText.h"

namespace {

struct JoinCase { const char *name; QStringList items; QString text; };

TEST(CommaText, JoinQuotesOnlyWhatNeedsIt) {
    // An empty item between commas needs no quotes. A list holding one empty item does, because
    // the bare result "" already stands for a list with no items.
    const JoinCase cases[] = {
        {"plain", {"a", "b", "c"}, "a,b,c"},
        {"blank inside", {"a b", "c"}, "\"a b\",c"},
        {"comma inside", {"a,b"}, "\"a,b\""},
        {"quote doubled", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {"empty middle", {"a", "", "b"}, "a,,b"},
        {"single empty", {""}, "\"\""},
        {"no items", {}, ""},
        {"control char", {QString("a\tb")}, "\"a\tb\""},
        {"japanese", {QString::fromUtf8("山田"), "1"}, QString::fromUtf8("山田,1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommaText::Join(c.items), c.text);
    }
}

struct SplitCase { const char *name; QString text; QStringList items; };

TEST(CommaText, SplitFollowsTheLooseRules) {
    // An unquoted blank separates just as a comma does, but blanks around a comma add no empty
    // item. A comma at the end does add one: "a," gives "a" and "".
    const SplitCase cases[] = {
        {"plain", "a,b,c", {"a", "b", "c"}},
        {"blank splits unquoted", "a b,c", {"a", "b", "c"}},
        {"quoted keeps blank", "\"a b\",c", {"a b", "c"}},
        {"doubled quote", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"empty middle", "a,,b", {"a", "", "b"}},
        {"trailing comma", "a,", {"a", ""}},
        {"leading blanks", "  a", {"a"}},
        {"empty text", "", {}},
        {"single empty quoted", "\"\"", {""}},
        {"unterminated quote", "\"abc", {"abc"}},
        {"blanks around comma", "a , b", {"a", "b"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommaText::Split(c.text), c.items);
    }
}

// A text holding a NUL, as a vote-log line read from a damaged file can.
QString WithNul(const char16_t *head, const char16_t *tail) {
    // fromUtf16 without a length stops at the first zero, so the NUL has to be added as a
    // character between the two halves.
    return QString::fromUtf16(head) + QChar(0) + QString::fromUtf16(tail);
}

TEST(CommaText, NulEndsTheText) {
    // The tail behind the NUL is dropped, even inside an open quote. In "a," the comma was already
    // read, so an empty second item remains.
    const SplitCase cases[] = {
        {"after plain item", WithNul(u"a,b", u",c"), {"a", "b"}},
        {"after quoted item", WithNul(u"\"a b\",\"c\"", u"\"d\""), {"a b", "c"}},
        {"inside a quote", WithNul(u"\"ab", u"cd\",e"), {"ab"}},
        {"after a comma", WithNul(u"a,", u"b"), {"a", ""}},
        {"first character", WithNul(u"", u"a,b"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommaText::Split(c.text), c.items);
    }
}

TEST(CommaText, LargeQuotedLineWithNulIsReadWhole) {
    // 100,000 quoted items (about 0.9 MB) before a NUL and a tail that must be dropped;
    // reading copies no part of the line per item, so this stays a matter of milliseconds.
    constexpr int kItems = 100000;
    QStringList items;
    items.reserve(kItems);
    for (int i = 0; i < kItems; ++i)
        items << QStringLiteral("i %1").arg(i);
    // The blank in "i 0" makes Join quote the items, which sends each of them through the quoted
    // path.
    const QString line = CommaText::Join(items) + QChar(0) + QStringLiteral(",\"tail\"");
    const QStringList read = CommaText::Split(line);
    // Fatal on purpose: first() and last() below must not be called on an empty list.
    ASSERT_EQ(read.size(), kItems);
    EXPECT_EQ(read.first(), QStringLiteral("i 0"));
    EXPECT_EQ(read.last(), QStringLiteral("i %1").arg(kItems - 1));
    EXPECT_EQ(read, items);
}

TEST(CommaText, RoundTripOfQuotedItems) {
    // Covers a plain item, a blank, a comma, a quote and an empty item within one line.
    const QStringList items = {"1", "ID 1", "pa,ss", "q\"q", "", "end"};
    EXPECT_EQ(CommaText::Split(CommaText::Join(items)), items);
}

} // namespace
