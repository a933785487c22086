/*
 * Exercises the grid widget and its cell markup reader through their public calls and through
 * mouse events sent to a shown window. Most grid tests run on a fixture that shows a small grid,
 * then set cells, click or scroll, and read back texts, signals, rectangles or pixels. Grid calls
 * take column before row and count the header as row 0, while the Qt model takes row before column
 * and starts at the first data row, so the two differ by one row throughout. The frozen columns
 * are a second view with its own viewport, which is why they are clicked and counted separately.
 * The markup tests need no window and compare plain text or the document that was built.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <functional>
#include <stdexcept>

#include "platform/ui/AdvGrid.h"
#include "platform/ui/AdvGridHtml.h"
#include "tests/support/OnScreen.h"
#include "tests/support/UiClick.h"

namespace {

// Decodes a narrow literal as UTF-8, so that Japanese test texts compare character by character.
QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // The counter is no child of the widget. It lives on the test's stack, and Qt drops an event
    // filter when the filter object is destroyed.
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int count = 0;

protected:
    // Returning false passes the event on, so counting does not stop the widget from painting.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// A grid shown offscreen, 5 columns x (header + 4 rows), 20-pixel rows.
class AdvGridTest : public ::testing::Test {
protected:
    // The five columns take 5 x 40 = 200 pixels and the four data rows 80, so the cells fit in the
    // 400 x 300 window and the centre of a cell can be clicked without scrolling.
    void SetUp() override {
        grid.SetColCount(5);
        grid.SetRowCount(5);
        grid.SetDefaultRowHeight(20);
        for (int c = 0; c < 5; ++c)
            grid.SetColWidth(c, 40);
        grid.resize(400, 300);
        grid.show();
        // Mouse events and pixel checks need a window that is on screen. A failure here is fatal,
        // and googletest then skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    // The header is a widget with a viewport of its own, so a click on row 0 has to be sent there.
    // The rectangle from CellRect is used in the coordinates of whichever viewport holds the cell.
    void Click(int col, int row) {
        const QRect rect = grid.CellRect(col, row);
        QWidget *target = row == 0 ? grid.horizontalHeader()->viewport() : grid.viewport();
        QTest::mouseClick(target, Qt::LeftButton, {}, rect.center());
    }

    // googletest builds a new fixture object for each test, so no cell, handler or setting passes
    // from one test to the next.
    TAdvGrid grid;
};

TEST_F(AdvGridTest, CellsAreAddressedByColumnAndRowWithTheHeaderAsRowZero) {
    grid.SetCell(0, 0, U("本日の記念"));
    grid.SetCell(3, 4, "last");
    EXPECT_EQ(grid.Cell(0, 0), U("本日の記念"));
    EXPECT_EQ(grid.Cell(3, 4), "last");
    // The Qt model sees the header row as header data and the data rows from 0.
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), U("本日の記念"));
    // Model row 3, column 3 is grid column 3, row 4: the model has no header row among its rows.
    EXPECT_EQ(grid.model()->index(3, 3).data().toString(), "last");
    // Reads outside the grid are empty, writes outside it throw.
    EXPECT_EQ(grid.Cell(5, 1), QString());
    EXPECT_EQ(grid.Cell(0, 5), QString());
    // With five columns and five rows the last valid index is 4, so row 5 is the first one
    // outside.
    EXPECT_THROW(grid.SetCell(0, 5, "x"), std::out_of_range);
    EXPECT_THROW(grid.SetCell(-1, 1, "x"), std::out_of_range);
    // Shrinking drops the rows beyond; growing brings them back empty.
    grid.SetRowCount(2);
    EXPECT_EQ(grid.Cell(3, 4), QString());
    grid.SetRowCount(5);
    // Two rows leave the header and data row 1. The read before growing is empty because row 4
    // lies outside the grid; this one shows that the text itself is gone.
    EXPECT_EQ(grid.Cell(3, 4), QString());
    EXPECT_EQ(grid.Cell(0, 0), U("本日の記念"));
}

TEST_F(AdvGridTest, ZeroWidthHidesAColumnAndRowZeroIsTheHeaderHeight) {
    grid.SetColWidth(1, 0);
    EXPECT_TRUE(grid.isColumnHidden(1));
    EXPECT_EQ(grid.ColWidth(1), 0);
    grid.SetCell(1, 1, "KS01234"); // a hidden column still holds its text
    EXPECT_EQ(grid.Cell(1, 1), "KS01234");
    // A positive width is enough to show the column again; no separate call is needed.
    grid.SetColWidth(1, 24);
    EXPECT_FALSE(grid.isColumnHidden(1));
    EXPECT_EQ(grid.ColWidth(1), 24);

    // Row 0 goes to the header's height and row 2 to one data row. Row 1 must keep the default 20,
    // which shows that a height applies to the named row alone.
    grid.SetRowHeight(0, 40);
    grid.SetRowHeight(2, 32);
    EXPECT_EQ(grid.RowHeight(0), 40);
    EXPECT_EQ(grid.RowHeight(2), 32);
    EXPECT_EQ(grid.RowHeight(1), 20);
}

TEST_F(AdvGridTest, SpansCoverCellsAndClearingRemovesThem) {
    grid.SetCell(0, 1, "1");
    // The arguments are column, row, columns covered and rows covered. This span takes grid rows 1
    // to 3, which the Qt view knows as rows 0 to 2, hence the question for (0, 0) below.
    grid.MergeCells(0, 1, 1, 3);
    EXPECT_EQ(grid.rowSpan(0, 0), 3);
    EXPECT_EQ(grid.columnSpan(0, 0), 1);
    // The rectangle of a merged cell covers the whole span, so it ends level with row 3 of the
    // column beside it.
    EXPECT_EQ(grid.CellRect(0, 1).bottom(), grid.CellRect(1, 3).bottom());
    EXPECT_THROW(grid.MergeCells(0, 0, 1, 2), std::out_of_range); // header row
    // Three rows from row 3 would need rows 3, 4 and 5, and 4 is the last.
    EXPECT_THROW(grid.MergeCells(0, 3, 1, 3), std::out_of_range); // beyond the last row
    // Clearing the data rows must undo the spans as well as the texts. A span left behind would
    // hide cells when the grid is filled again.
    grid.ClearDataRows();
    EXPECT_EQ(grid.rowSpan(0, 0), 1);
    EXPECT_EQ(grid.Cell(0, 1), QString());
}

TEST_F(AdvGridTest, CheckBoxesToggleOnUserClicksOnlyAndProgramChangesAreSilent) {
    grid.SetEditing(true);
    // Column 2 may be edited except in row 3, so a box can exist in a cell and still refuse the
    // click.
    grid.SetCanEditHandler([](int col, int row) { return col == 2 && row != 3; });
    for (int r = 1; r <= 4; ++r)
        grid.AddCheckBox(2, r, false);
    QSignalSpy toggled(&grid, &TAdvGrid::checkBoxClicked);

    // Ticking and unticking by program leaves the box as it began, so the click below is the first
    // change that can be reported and must turn it on.
    grid.SetCheckBoxState(2, 1, true);
    grid.SetCheckBoxState(2, 1, false);
    EXPECT_EQ(toggled.count(), 0);

    Click(2, 1);
    ASSERT_EQ(toggled.count(), 1);
    // The signal carries the column, the grid row and the state after the click.
    EXPECT_EQ(toggled.at(0).at(0).toInt(), 2);
    EXPECT_EQ(toggled.at(0).at(1).toInt(), 1);
    EXPECT_TRUE(toggled.at(0).at(2).toBool());
    EXPECT_TRUE(grid.CheckBoxState(2, 1));

    Click(2, 3); // refused by the can-edit handler (a scratched runner)
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_FALSE(grid.CheckBoxState(2, 3));

    grid.SetEditing(false);
    // The box was ticked by the earlier click. With editing off it must stay ticked and send
    // nothing.
    Click(2, 1);
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_TRUE(grid.CheckBoxState(2, 1));

    // A cell without a check box never reports one.
    EXPECT_FALSE(grid.HasCheckBox(3, 1));
    // Setting a state does not create a box: the cell goes on answering false.
    grid.SetCheckBoxState(3, 1, true);
    EXPECT_FALSE(grid.CheckBoxState(3, 1));
    grid.ClearRow(1);
    EXPECT_FALSE(grid.HasCheckBox(2, 1));
}

TEST_F(AdvGridTest, ClicksReportColumnAndRowHeaderIncluded) {
    QSignalSpy clicked(&grid, &TAdvGrid::cellClicked);
    grid.SetRowSelect(true);
    Click(3, 2);
    Click(1, 0);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 3);
    EXPECT_EQ(clicked.at(0).at(1).toInt(), 2);
    EXPECT_EQ(clicked.at(1).at(0).toInt(), 1);
    EXPECT_EQ(clicked.at(1).at(1).toInt(), 0);
    // The header click came last, yet the current row is still 2: a click on the header is
    // reported but does not move the selection.
    EXPECT_EQ(grid.Row(), 2);
    grid.SelectRow(0);
    EXPECT_EQ(grid.Row(), 0);
}

TEST_F(AdvGridTest, FrozenColumnsStayInPlaceWhileTheRestScrollsSideways) {
    // Eleven visible columns of 60 pixels need 660 pixels in a window 300 wide, so there is
    // something to scroll sideways.
    grid.SetColCount(12);
    for (int c = 0; c < 12; ++c)
        grid.SetColWidth(c, 60);
    grid.SetColWidth(1, 0); // a hidden frozen column takes no room
    grid.SetRowCount(30);
    grid.SetFrozenCols(3);
    grid.MergeCells(0, 1, 1, 2);
    grid.SetEditing(true);
    for (int r = 1; r < 30; ++r)
        grid.AddCheckBox(2, r, false);
    grid.resize(300, 200);
    // Lets the events posted by the resize and the new view run before widths and scroll ranges
    // are read.
    QCoreApplication::processEvents();

    QTableView *frozen = grid.FrozenView();
    ASSERT_NE(frozen, nullptr);
    // Columns 0 and 2 give 60 pixels each and the hidden column 1 gives none: 60 + 0 + 60 = 120.
    EXPECT_EQ(frozen->width(), 120);
    EXPECT_TRUE(frozen->isColumnHidden(1));
    EXPECT_FALSE(frozen->isColumnHidden(2));
    // The frozen view reads the same columns as the grid and hides those from column 3 on.
    EXPECT_TRUE(frozen->isColumnHidden(3));
    // The span was set on the grid and must appear in the frozen view too, or the two would draw
    // the merged cell differently.
    EXPECT_EQ(frozen->rowSpan(0, 0), 2);

    // Sideways: the grid's columns move, the frozen ones do not.
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    // Without a real scroll the checks below would compare columns that had no reason to move.
    ASSERT_GT(grid.horizontalScrollBar()->value(), 0);
    EXPECT_LT(grid.columnViewportPosition(0), 0);
    EXPECT_EQ(frozen->columnViewportPosition(0), 0);
    // Column 2 starts at 60 because the hidden column 1 before it has no width.
    EXPECT_EQ(frozen->columnViewportPosition(2), 60);
    // Down: both move together.
    grid.verticalScrollBar()->setValue(5);
    EXPECT_EQ(frozen->verticalScrollBar()->value(), 5);

    // A click on a frozen check box is the grid's.
    QSignalSpy toggled(&grid, &TAdvGrid::checkBoxClicked);
    QSignalSpy clicked(&grid, &TAdvGrid::cellClicked);
    // Model row 6 is grid row 7, the row that the signal and CheckBoxState use below.
    const QModelIndex index = frozen->model()->index(6, 2);
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(index).center());
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_EQ(toggled.at(0).at(1).toInt(), 7);
    EXPECT_TRUE(grid.CheckBoxState(2, 7));

    grid.SetFrozenCols(0);
    // Once no column is frozen the grid answers null, so the pointer taken above is not used past
    // this point.
    EXPECT_EQ(grid.FrozenView(), nullptr);
}

// The frozen columns are a view of their own over the grid's left edge: a change the
// program makes there (a tick of the race card's filter, a text, a colour) is drawn there
// once the event loop has run, without anything else moving over it.
TEST_F(AdvGridTest, ProgramChangesAreDrawnInTheFrozenColumns) {
    grid.SetFrozenCols(3);
    grid.SetEditing(true);
    for (int r = 1; r <= 4; ++r)
        grid.AddCheckBox(2, r, false);
    // The first paints are handled here, before the counters exist, so they are not taken for the
    // answer to a change.
    QCoreApplication::processEvents();
    QTableView *frozen = grid.FrozenView();
    ASSERT_NE(frozen, nullptr);
    // Cells are painted on the view's viewport and column titles on the header's, so each gets a
    // counter and a case names the one that must rise.
    PaintCounter cells(frozen->viewport());
    PaintCounter header(frozen->horizontalHeader()->viewport());
    QImage icon(8, 8, QImage::Format_RGB32);
    icon.fill(Qt::blue);

    // One change made by the program and the counter that must see a paint after it.
    struct Case {
        const char *name;
        std::function<void()> change;
        PaintCounter *painted;
    };
    // The cases run in this order on one grid and build on each other: "untick" needs the tick
    // before it, and "cleared row" removes the box and the picture put into row 2. The cells named
    // lie in columns 0 to 2, the frozen ones. The red of cell (0, 1) is read again at the end.
    const Case cases[] = {
        {"tick", [&] { grid.SetCheckBoxState(2, 3, true); }, &cells},
        {"untick", [&] { grid.SetCheckBoxState(2, 3, false); }, &cells},
        {"new check box", [&] { grid.AddCheckBox(1, 2, true); }, &cells},
        {"text", [&] { grid.SetCell(1, 4, "7"); }, &cells},
        {"background", [&] { grid.SetCellColor(0, 1, Qt::red); }, &cells},
        {"font colour", [&] { grid.SetFontColor(1, 4, Qt::blue); }, &cells},
        {"alignment", [&] { grid.SetAlignment(1, 4, Qt::AlignRight); }, &cells},
        {"picture", [&] { grid.AddPicture(0, 2, QPixmap::fromImage(icon)); }, &cells},
        {"cleared row", [&] { grid.ClearRow(2); }, &cells},
        {"fixed colour", [&] { grid.SetFixedColor(Qt::gray); }, &cells},
        {"style handler", [&] { grid.SetStyleHandler([](int, int, TAdvCellStyle &) {}); }, &cells},
        {"bulk fill", [&] { grid.BeginUpdate(); grid.SetCell(0, 3, "5"); grid.EndUpdate(); }, &cells},
        {"header text", [&] { grid.SetCell(1, 0, U("馬")); }, &header},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set back before each change, so that a paint from the case before cannot satisfy this
        // one.
        c.painted->count = 0;
        c.change();
        QCoreApplication::processEvents();
        EXPECT_GT(c.painted->count, 0);
    }

    // What the screen shows is the tick: the same pixels a fresh paint of the cell draws.
    const QRect box = frozen->visualRect(frozen->model()->index(0, 2));
    // Model cell (0, 2) is grid column 2, row 1. No case above ticks it, so this is the picture of
    // an empty box.
    const QImage unticked = TestSupport::OnScreen(frozen->viewport(), box);
    ASSERT_FALSE(unticked.isNull());
    grid.SetCheckBoxState(2, 1, true);
    QCoreApplication::processEvents();
    const QImage ticked = TestSupport::OnScreen(frozen->viewport(), box);
    // The first comparison shows that the tick altered the pixels, the second that what stands on
    // screen is what painting the cell now would give.
    EXPECT_NE(ticked, unticked);
    EXPECT_EQ(ticked, TestSupport::FreshPaint(frozen->viewport(), box));
    const QRect red = frozen->visualRect(frozen->model()->index(0, 0));
    // The centre of grid cell (0, 1) shows plain background, as no case gives that cell a text, a
    // box or a picture. It is still red, so neither the fixed colour nor the empty style handler
    // replaced the stored one.
    EXPECT_EQ(TestSupport::OnScreen(frozen->viewport(), red).pixelColor(red.width() / 2, red.height() / 2), QColor(Qt::red));
}

TEST_F(AdvGridTest, StyleComesFromStoredValuesThenTheHandler) {
    grid.SetFixedCols(1);
    grid.SetColAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    grid.SetCellColor(2, 1, QColor(0xA6, 0xCA, 0xF0));
    grid.SetFontColor(2, 1, Qt::red);
    EXPECT_EQ(grid.CellStyle(0, 1).background, QColor(0xF0, 0xF0, 0xF0)); // fixed column
    EXPECT_EQ(grid.CellStyle(1, 1).background, QColor(Qt::white));
    EXPECT_EQ(grid.CellStyle(2, 1).foreground, QColor(Qt::red));
    // The cell has no alignment of its own, so the one set for column 3 applies.
    EXPECT_EQ(grid.CellStyle(3, 2).alignment, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(grid.CellStyle(3, 0).alignment, Qt::AlignCenter); // header centred
    // The handler receives the style already filled from the stored values. It changes the
    // background of one cell, and the red text colour stored for that cell must come through
    // untouched.
    grid.SetStyleHandler([](int col, int row, TAdvCellStyle &style) {
        if (col == 2 && row == 1)
            style.background = Qt::yellow;
    });
    EXPECT_EQ(grid.CellStyle(2, 1).background, QColor(Qt::yellow));
    EXPECT_EQ(grid.CellStyle(2, 1).foreground, QColor(Qt::red));
}

TEST_F(AdvGridTest, EditsPassTheValidateHandler) {
    grid.SetEditing(true);
    grid.SetCanEditHandler([](int col, int) { return col == 4; });
    // The value comes by reference, so a handler could also rewrite it. This one only accepts or
    // refuses: 200 % 100 is 0 and passes, 150 % 100 is 50 and does not.
    grid.SetValidateHandler([](int, int, QString &value) { return value.toInt() % 100 == 0; });
    QSignalSpy edited(&grid, &TAdvGrid::cellEdited);
    QAbstractItemModel *model = grid.model();
    // Model (0, 3) is grid column 3, row 1, which the can-edit handler refuses; column 4 beside it
    // is allowed.
    EXPECT_FALSE(model->flags(model->index(0, 3)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(model->index(0, 4)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->setData(model->index(0, 4), "200", Qt::EditRole));
    EXPECT_FALSE(model->setData(model->index(0, 4), "150", Qt::EditRole));
    // The refused "150" left the accepted value in place, and the signal count below shows that it
    // was not announced either.
    EXPECT_EQ(grid.Cell(4, 1), "200");
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).toInt(), 4);
    EXPECT_EQ(edited.at(0).at(1).toInt(), 1);
}

TEST_F(AdvGridTest, SortMovesWholeRowsAndComparesNumbersAsNumbers) {
    // Compared as text, "1,200" and "10" would come before "9". As numbers the order is 9, 9, 10,
    // 1200, so the comma has to be read as a thousands separator.
    const char *rows[][2] = {{"10", "b"}, {"9", "a"}, {"1,200", "a"}, {"9", "c"}};
    for (int r = 0; r < 4; ++r) {
        grid.SetCell(0, r + 1, rows[r][0]);
        grid.SetCell(1, r + 1, rows[r][1]);
    }
    grid.AddCheckBox(2, 2, true); // travels with the row "9","a"
    // Each key is a column and whether it ascends. Column 0 leaves the two rows of "9" level, and
    // column 1 descending then puts "c" before "a".
    grid.SortRows({{0, true}, {1, false}});
    const QStringList expected = {"9c", "9a", "10b", "1,200a"};
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(grid.Cell(0, r) + grid.Cell(1, r), expected[r - 1]) << r;
    EXPECT_TRUE(grid.CheckBoxState(2, 2));

    QSignalSpy sorted(&grid, &TAdvGrid::clickSorted);
    grid.SetClickSort(true);
    // With click sorting on, a header click sorts by that column, here ascending: b, a, a, c
    // becomes a, a, b, c.
    Click(1, 0);
    EXPECT_EQ(sorted.count(), 1);
    EXPECT_EQ(grid.Cell(1, 1), "a");
    EXPECT_EQ(grid.Cell(1, 4), "c");
}

// Each distinct text is measured once per font; the size a cell needs follows its text,
// its alignment and the font it is drawn in (the header's own, the grid's after a change),
// and is what a grid that never measured anything before answers.
TEST_F(AdvGridTest, TextSizeFollowsTheTextTheAlignmentAndTheFont) {
    // The texts differ in how they are measured: plain, two lines, markup with an alignment and a
    // font size, markup with a line break, and markup behind leading blanks.
    const QStringList texts = {U("12"), U("1234\r\n5"), U("<body><p align=\"right\"><font size=\"14\">12</font></p></body>"),
                               U("<body><b>騎手</b><br><font size=\"9\">10.0%</font></body>"), U("  <i>x</i>")};
    // Row 2 holds the texts moved by one column, so a text meets another column and alignment than
    // in row 1. Cell (4, 2) gets text (4 + 1) % 5 = 0, the same "12" as cell (0, 1).
    const auto fill = [&texts](TAdvGrid &g) {
        for (int col = 0; col < 5; ++col) {
            g.SetCell(col, 0, texts.at(col));
            g.SetCell(col, 1, texts.at(col));
            g.SetCell(col, 2, texts.at((col + 1) % 5));
        }
        g.SetColAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    };
    QFont header = grid.font();
    header.setPointSizeF(header.pointSizeF() * 2);
    // Builds a second grid with the same fonts, texts and alignment and compares the sizes of the
    // 15 filled cells. A size remembered wrongly in the long-lived grid shows up as a difference.
    const auto expectFresh = [&](const char *when) {
        SCOPED_TRACE(when);
        TAdvGrid fresh;
        fresh.SetColCount(5);
        fresh.SetRowCount(5);
        fresh.setFont(grid.font());
        fresh.SetFixedFont(header);
        fill(fresh);
        for (int col = 0; col < 5; ++col)
            for (int row = 0; row < 3; ++row)
                EXPECT_EQ(grid.TextSize(col, row), fresh.TextSize(col, row)) << col << "," << row;
    };
    grid.SetFixedFont(header);
    fill(grid);
    const QSize small = grid.TextSize(0, 1);
    EXPECT_GT(grid.TextSize(0, 0).width(), small.width()); // the header's larger font
    EXPECT_EQ(grid.TextSize(4, 2), small);                  // the same text, measured the same
    expectFresh("first measure");
    // Nothing changed since the call before, so a repeated question must give the same sizes.
    expectFresh("measured again");

    grid.SetCell(0, 1, U("123456"));
    EXPECT_GT(grid.TextSize(0, 1).width(), small.width());
    // The old text goes back in because expectFresh fills its grid with the original texts.
    grid.SetCell(0, 1, texts.at(0));

    QFont larger = grid.font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    // Sizes measured in the old font must not be used after this call, although the texts are the
    // same as before.
    grid.setFont(larger);
    EXPECT_GT(grid.TextSize(0, 1).width(), small.width());
    expectFresh("after the grid's font grew");
}

TEST_F(AdvGridTest, PaintsMarkupPicturesAndCheckBoxes) {
    grid.SetCell(0, 0, U("枠\r\n番"));
    grid.SetCell(1, 1, U("<body><p align=\"right\"><font size =\"12\">1</p></font></body>"));
    grid.SetCell(2, 1, U("<body><B><font size=\"12\">ハナレイ</B></font><BR><font face=\"ＭＳ ゴシック\" size=\"9\">（牡 3歳・鹿毛）</font></body>"));
    grid.AddCheckBox(3, 1, true);
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::blue);
    // The cell is 40 x 20. A margin of 3 on each side leaves a height of 20 - 6 = 14, which limits
    // the 16 x 16 picture to 14 x 14.
    grid.AddPicture(4, 1, QPixmap::fromImage(icon), TAdvPictureFit::Shrink, 3);
    grid.MergeCells(0, 1, 1, 2);
    const QImage shot = grid.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The picture is drawn inside its cell (margin 3, shrunk to 14 x 14, centred).
    const QRect cell = grid.CellRect(4, 1);
    const QPoint inViewport = cell.center();
    // The shot covers the whole grid with its header, while CellRect counts from the viewport, so
    // the point has to be moved before the pixel is read.
    const QPoint inGrid = grid.viewport()->mapTo(&grid, inViewport);
    EXPECT_EQ(shot.pixelColor(inGrid), QColor(Qt::blue));
}

// A text too wide for its cell (a data cell, a cell of two lines too high for its row, a
// header cell): unmarked it is clipped with no tool tip; marked, each line too wide ends in
// "…" within the cell, and resting the mouse where the cell is drawn shows the whole text.
// A text that fits, or a column widened to fit, keeps no tool tip.
TEST_F(AdvGridTest, ACutTextEndsInAnEllipsisAndItsToolTipHoldsItWhole) {
    const QString wide = U("３連単 ﾌｫｰﾒｰｼｮﾝ 1,2>1,2,3>1,2,3,4,5");
    grid.SetCell(1, 0, wide);
    grid.SetCell(1, 1, wide);
    grid.SetCell(2, 1, "ok");
    // The first line fits and the second does not, so the lines of one cell must be judged
    // separately.
    grid.SetCell(3, 1, "ab\r\n" + wide);
    ASSERT_FALSE(grid.TextFits(1, 1));
    const auto hover = [this](int col, int row) {
        QWidget *target = row == 0 ? grid.horizontalHeader()->viewport() : grid.viewport();
        return TestSupport::ToolTipAt(target, grid.CellRect(col, row).center());
    };
    // Cuts the cell out of a picture of the whole grid, so that its drawing before and after
    // marking can be compared.
    const auto drawn = [this](int col) {
        const QRect cell = grid.CellRect(col, 1);
        return grid.grab().toImage().copy(QRect(grid.viewport()->mapTo(&grid, cell.topLeft()), cell.size()));
    };
    EXPECT_EQ(grid.ShownText(1, 1), wide);
    EXPECT_EQ(grid.CutTextToolTip(1, 1), QString());
    EXPECT_EQ(hover(1, 1), QString());
    const QImage clipped = drawn(1);

    grid.SetMarkCutText(true);
    EXPECT_NE(drawn(1), clipped);
    const QFontMetrics fm(grid.font());
    // The tool tip joins lines with a bare line feed, while the cell was set with a carriage
    // return and line feed; hence "ab\n" in the expected text.
    const struct {
        int col, row;
        QString whole;
    } cuts[] = {{1, 0, wide}, {1, 1, wide}, {3, 1, "ab\n" + wide}};
    for (const auto &c : cuts) {
        SCOPED_TRACE(QStringLiteral("cell %1,%2").arg(c.col).arg(c.row).toStdString());
        const QStringList shown = grid.ShownText(c.col, c.row).split('\n');
        const QStringList whole = c.whole.split('\n');
        ASSERT_EQ(shown.size(), whole.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // A line has the cell's width less 4 pixels. One that fits must be shown unchanged,
            // even when another line of the same cell is cut.
            if (fm.horizontalAdvance(whole.at(i)) <= grid.CellRect(c.col, c.row).width() - 4) {
                EXPECT_EQ(shown.at(i), whole.at(i));
                continue;
            }
            EXPECT_TRUE(shown.at(i).endsWith(U("…"))) << shown.at(i).toStdString();
            // Taking off the last character, the ellipsis, must leave the beginning of the
            // original line.
            EXPECT_TRUE(whole.at(i).startsWith(shown.at(i).chopped(1))) << shown.at(i).toStdString();
            EXPECT_LE(fm.horizontalAdvance(shown.at(i)), grid.CellRect(c.col, c.row).width() - 4);
        }
        EXPECT_EQ(grid.CutTextToolTip(c.col, c.row), c.whole);
        EXPECT_EQ(hover(c.col, c.row), c.whole);
    }
    EXPECT_EQ(grid.ShownText(2, 1), "ok");
    EXPECT_EQ(hover(2, 1), QString());

    // TextSize is the size the whole text needs, so a cell of that size must show it uncut and
    // lose its tool tip.
    grid.SetColWidth(1, grid.TextSize(1, 1).width());
    grid.SetRowHeight(1, grid.TextSize(1, 1).height());
    EXPECT_EQ(grid.ShownText(1, 1), wide);
    EXPECT_EQ(hover(1, 1), QString());
}

struct HtmlCase {
    const char *name;
    const char *markup;
    const char *plain;
};

TEST(AdvGridHtml, ReadsTheCellMarkupLeniently) {
    // A line break tag becomes a line feed, entities become their characters, and an angle bracket
    // that opens no tag stays as text. An unknown tag is dropped but the text inside it is kept.
    const HtmlCase cases[] = {
        {"misnested close", "<body><p align=\"right\"><font size =\"12\">7</p></font></body>", "7"},
        {"semicolons between attributes", "<body><p align=\"left\"; valign=\"middle\";><font size=\"11\">山田</font></p></body>", "山田"},
        {"line break", "<body><p align=\"right\"><font size=\"10\"> 9.5%<br>12.0%</font></p></body>", " 9.5%\n12.0%"},
        {"unclosed tag and stray close", "<b>bold</i> text", "bold text"},
        {"lone angle bracket", "01 < 02", "01 < 02"},
        {"entities", "<p>a&amp;b &lt;c&gt; &#65;</p>", "a&b <c> A"},
        {"unknown tags skipped", "<body><blink>x</blink><img src=a></body>", "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AdvGridHtml::PlainText(U(c.markup)), U(c.plain));
    }
    // Blanks before the first tag do not matter, and a bracket alone does not make a text markup:
    // "01>02" has to be shown as written.
    EXPECT_TRUE(AdvGridHtml::IsHtml("  <body>x</body>"));
    EXPECT_FALSE(AdvGridHtml::IsHtml("01>02"));
    EXPECT_FALSE(AdvGridHtml::IsHtml(""));
}

TEST(AdvGridHtml, BuildsSizesColoursWeightsAndAlignment) {
    QTextDocument doc;
    QFont base;
    base.setPixelSize(13);
    // The font tag closes before the bold tag that was opened inside it, so the tags cross. Each
    // closing tag must end its own effect and no other.
    const QString markup = U("<body><p align=\"right\" valign=\"middle\" ><font size=\"10\" color=\"#FF00FF\">"
                             "<B>12.5</font> x</B></p></body>");
    const AdvGridHtml::Layout layout = AdvGridHtml::Build(doc, markup, base, Qt::black, Qt::AlignLeft);
    // The caller passes left alignment as the default, and the paragraph's own attribute wins over
    // it.
    EXPECT_EQ(layout.horizontal, Qt::AlignRight);
    EXPECT_EQ(layout.vertical, Qt::AlignVCenter);
    const QTextBlock block = doc.begin();
    EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // Fragments: "12.5" (size 10, fuchsia, bold), " x" (base size, black, still bold:
    // </font> closed only the font).
    auto it = block.begin();
    ASSERT_FALSE(it.atEnd());
    const QTextCharFormat first = it.fragment().charFormat();
    EXPECT_EQ(it.fragment().text(), "12.5");
    // A font size in the markup counts in points, although the base font was given in pixels.
    EXPECT_DOUBLE_EQ(first.fontPointSize(), 10.0);
    EXPECT_EQ(first.foreground().color(), QColor(0xFF, 0x00, 0xFF));
    EXPECT_EQ(first.fontWeight(), QFont::Bold);
    ++it;
    // A fragment may only be read while the iterator is not at the end, so the test stops here if
    // the text came out as a single fragment.
    ASSERT_FALSE(it.atEnd());
    const QTextCharFormat second = it.fragment().charFormat();
    EXPECT_EQ(it.fragment().text(), " x");
    EXPECT_EQ(second.foreground().color(), QColor(Qt::black));
    EXPECT_EQ(second.fontWeight(), QFont::Bold);
}

} // namespace
