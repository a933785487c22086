#include <gtest/gtest.h>

#include "platform/CommaText.h"

namespace {

struct JoinCase { const char *name; QStringList items; QString text; };

TEST(CommaText, JoinQuotesOnlyWhatNeedsIt) {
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

TEST(CommaText, RoundTripOfQuotedItems) {
    const QStringList items = {"1", "ID 1", "pa,ss", "q\"q", "", "end"};
    EXPECT_EQ(CommaText::Split(CommaText::Join(items)), items);
}

} // namespace
