// The one-line label that gives way: a text wider than the label is cut with "…" and kept
// whole in the tooltip, its kept tail (a distance) always in sight; a text that fits is shown
// as it is, without a tooltip; the layout gets the whole text as the hint and "…" with the
// tail as the least width.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "platform/ui/ElidedLabel.h"

namespace {

const QString kSub = QStringLiteral("サラ系３歳上　５００万円以下　1200ｍ（ダート・右）　別定");
const qsizetype kDistance = kSub.indexOf(QStringLiteral("1200ｍ"));

TEST(ElidedLabel, ANarrowLabelCutsTheHeadAndKeepsTheTailAndTheWholeTextInTheTooltip) {
    TElidedLabel label;
    label.show();
    label.SetFullText(kSub, kDistance);
    const QFontMetrics fm(label.font());
    const QString tail = kSub.mid(kDistance);
    EXPECT_EQ(label.sizeHint().width(), fm.horizontalAdvance(kSub) + label.contentsMargins().left() + label.contentsMargins().right());
    EXPECT_EQ(label.minimumSizeHint().width(), fm.horizontalAdvance(QStringLiteral("…") + tail));

    struct Case {
        const char *name;
        int width;
        bool whole;
    };
    const Case cases[] = {
        {"room for the whole text", fm.horizontalAdvance(kSub) + 2, true},
        {"room for part of the conditions", fm.horizontalAdvance(kSub.left(4) + QStringLiteral("…") + tail) + 1, false},
        {"room for the tail only", fm.horizontalAdvance(QStringLiteral("…") + tail), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        label.resize(c.width, label.sizeHint().height());
        EXPECT_LE(fm.horizontalAdvance(label.text()), c.width);
        if (c.whole) {
            EXPECT_EQ(label.text(), kSub);
            EXPECT_TRUE(label.toolTip().isEmpty());
        } else {
            EXPECT_TRUE(label.text().endsWith(QStringLiteral("…") + tail)) << label.text().toStdString();
            EXPECT_TRUE(kSub.startsWith(label.text().section(QStringLiteral("…"), 0, 0)));
            EXPECT_EQ(label.toolTip(), kSub);
        }
    }

    // Narrower than its least width (a layout forced it): cut at the end, still with "…".
    label.resize(fm.horizontalAdvance(tail) / 2, label.sizeHint().height());
    EXPECT_TRUE(label.text().endsWith(QStringLiteral("…"))) << label.text().toStdString();
    EXPECT_EQ(label.toolTip(), kSub);

    // A new text that fits loses the old tooltip; a text without a kept tail is cut at its end.
    label.resize(400, label.sizeHint().height());
    label.SetFullText(QStringLiteral("東京"));
    EXPECT_EQ(label.text(), QStringLiteral("東京"));
    EXPECT_TRUE(label.toolTip().isEmpty());
    label.SetFullText(kSub);
    label.resize(fm.horizontalAdvance(kSub) / 2, label.sizeHint().height());
    EXPECT_TRUE(label.text().endsWith(QStringLiteral("…")));
    EXPECT_TRUE(kSub.startsWith(label.text().chopped(1)));
}

// The label's text is set whole or not at all: a text set some other way would last only
// until the next resize cut the old one again.
template <class T>
concept TakesAShownText = requires(T &label) { label.setText(QString()); };
static_assert(!TakesAShownText<TElidedLabel>, "a text set on the label must be its whole text");

TEST(ElidedLabel, TheTextSetIsWhatStaysAfterResizes) {
    TElidedLabel label;
    label.show();
    const QFontMetrics fm(label.font());
    label.resize(fm.horizontalAdvance(kSub) + 2, label.sizeHint().height());
    label.SetFullText(QStringLiteral("東京"));
    label.SetFullText(kSub, kDistance);
    const QString tail = kSub.mid(kDistance);
    for (const int width : {fm.horizontalAdvance(QStringLiteral("…") + tail), fm.horizontalAdvance(kSub) + 2}) {
        label.resize(width, label.sizeHint().height());
        EXPECT_EQ(label.FullText(), kSub);
        EXPECT_TRUE(label.text().endsWith(tail)) << label.text().toStdString();
    }
    EXPECT_EQ(label.text(), kSub);
}

} // namespace
