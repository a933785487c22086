#pragma once
// TAdvGrid: the string grid of the program's windows. A QTableView over a dense cell model
// (TAdvGridModel) with the operations the windows use.
//
// Addressing: every cell is (col, row), both from 0. Row 0 is the fixed header row; it is
// drawn as the view's horizontal header (it stays in place while the rows scroll) and is
// written and read like any other row. Data rows are 1 .. RowCount() - 1. Columns
// 0 .. FixedCols() - 1 are drawn in the fixed colour and cannot be selected or edited.
// Writes outside the grid throw std::out_of_range; reads outside it give empty values.
//
// Cell text: plain text (a CR LF or LF is a line break) or, when its first non-blank
// character is "<", the HTML-like markup of AdvGridHtml.h (font size in points, colour,
// face, bold, line breaks, paragraph alignment), drawn from cached documents.
//
// Look: per cell background, font colour and alignment; per column alignment; a grid
// default; and a style handler called while drawing (the grid's "get cell colour" and
// "get alignment" events) that may change any of them for the cell being drawn.
//
// Check boxes: AddCheckBox / SetCheckBoxState change the state without any signal (the
// program's own changes); a user click on the cell (or the space key) toggles it when
// editing is on and the can-edit handler allows the cell, and emits checkBoxClicked.
//
// Frozen columns: columns 0 .. FrozenCols() - 1 stay in place while the others scroll
// sideways. A second view over the grid's left edge draws them; it shares the cells, the
// selection, the row heights, the spans and the events with the grid, so a click or a check
// box there is the grid's, and every change made through the grid's routines (text,
// colours, check boxes, pictures) is drawn there as in the grid's own view.
//
// Editing: off by default. With SetEditing(true) a cell is editable when the can-edit
// handler allows it (every cell when no handler is set); a text edit is offered to the
// validate handler, which may refuse it (the old text stays), and an accepted edit emits
// cellEdited.
//
// Bulk fills: writes never signal per cell; BeginUpdate / EndUpdate bracket a large fill
// so that the view repaints once at the end.
#include <QList>
#include <QTableView>
#include <functional>
#include <memory>

#include "platform/ui/AdvGridModel.h"

class QFont;
class QPainter;
class TAdvGridFrozen;

struct TAdvCellStyle {
    QColor background;
    QColor foreground;
    Qt::Alignment alignment;
};

enum class TAdvEditor {
    Text,            // any text
    PositiveNumeric, // digits only
};

struct TAdvSortKey {
    int col = 0;
    bool ascending = true;
};

class TAdvGrid : public QTableView {
    Q_OBJECT
public:
    using StyleHandler = std::function<void(int col, int row, TAdvCellStyle &style)>;
    using CanEditHandler = std::function<bool(int col, int row)>;
    // Returns false to refuse the edited value; may also change it.
    using ValidateHandler = std::function<bool(int col, int row, QString &value)>;

    explicit TAdvGrid(QWidget *parent = nullptr);
    ~TAdvGrid() override;

    // Size. RowCount counts the header row; it is at least 1.
    int ColCount() const;
    void SetColCount(int cols);
    int RowCount() const;
    void SetRowCount(int rows);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int cols);
    int FrozenCols() const { return frozenCols_; }
    void SetFrozenCols(int cols);
    // The view that draws the frozen columns; null while none are frozen.
    QTableView *FrozenView() const;

    // Cell text.
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);
    // Empties cells (text, colours, alignment, check box, picture) of one row, of a range of
    // rows, of the data rows (spans removed too) or of the whole grid (spans removed too).
    void ClearRow(int row);
    void ClearRows(int first, int count);
    void ClearDataRows();
    void ClearAll();
    void BeginUpdate();
    void EndUpdate();

    // Geometry. A column width of 0 hides the column; ColWidth gives 0 for a hidden column.
    // Row 0's height is the header's height. SetDefaultRowHeight sets every row, row 0 too.
    void SetColWidth(int col, int width);
    int ColWidth(int col) const;
    void SetDefaultColWidth(int width);
    void SetRowHeight(int row, int height);
    int RowHeight(int row) const;
    void SetDefaultRowHeight(int height);

    // Look.
    void SetCellColor(int col, int row, const QColor &background);
    void SetFontColor(int col, int row, const QColor &foreground);
    void SetAlignment(int col, int row, Qt::Alignment alignment);
    void SetColAlignment(int col, Qt::Alignment alignment);
    void SetDefaultAlignment(Qt::Alignment alignment); // data cells; default left, centred vertically
    void SetHeaderAlignment(Qt::Alignment alignment);  // row 0; default centred both ways
    void SetFixedFont(const QFont &font);              // row 0's font
    void SetFixedColor(const QColor &color);           // row 0 and fixed columns
    void SetStyleHandler(StyleHandler handler);
    // The style a cell is drawn with (stored values, then the style handler).
    TAdvCellStyle CellStyle(int col, int row) const;

    // Pictures.
    void AddPicture(int col, int row, const QPixmap &pixmap, TAdvPictureFit fit = TAdvPictureFit::Shrink,
                    int margin = 0, Qt::Alignment alignment = Qt::AlignCenter);
    void RemovePicture(int col, int row);
    bool HasPicture(int col, int row) const;

    // Check boxes.
    void AddCheckBox(int col, int row, bool checked);
    void RemoveCheckBox(int col, int row);
    bool HasCheckBox(int col, int row) const;
    bool CheckBoxState(int col, int row) const;     // false without a check box
    void SetCheckBoxState(int col, int row, bool checked); // no signal
    // What a user click does: toggles when the cell may be edited, then emits
    // checkBoxClicked; returns whether it toggled.
    bool ToggleCheckBox(int col, int row);

    // Spans: the cell (col, row) covers cols x rows cells. Data rows only.
    void MergeCells(int col, int row, int cols, int rows);
    void SplitAllCells();

    // Editing.
    void SetEditing(bool on);
    bool Editing() const { return editing_; }
    void SetCanEditHandler(CanEditHandler handler);
    void SetValidateHandler(ValidateHandler handler);
    void SetColEditor(int col, TAdvEditor editor);
    TAdvEditor ColEditor(int col) const;
    // Enter in an editor moves to the next row (not from the last row).
    void SetEnterMovesDown(bool on) { enterMovesDown_ = on; }
    bool CanEdit(int col, int row) const;

    // Selection.
    void SetRowSelect(bool on);
    void SetShowSelection(bool on);
    // The current row; 0 when none (or the header) is selected.
    int Row() const;
    int Col() const;
    // Row 0 clears the selection.
    void SelectRow(int row);
    void SelectCell(int col, int row);

    // Sorting of the data rows (whole rows move). Keys compare numbers as numbers when both
    // texts are numbers (thousands separators allowed), else as text.
    void SortRows(const QList<TAdvSortKey> &keys);
    // A click on a header cell sorts by its column (again: the other way) and emits clickSorted.
    void SetClickSort(bool on) { clickSort_ = on; }

    // Where a cell is drawn, in viewport coordinates (row 0: header coordinates).
    QRect CellRect(int col, int row) const;
    // The cell's text is drawn whole in its column width and row height with the grid's
    // fonts: no line wrapped or cut (true for an empty cell).
    bool TextFits(int col, int row) const;
    // The column width and row height the cell's text needs to be drawn whole, one line per
    // line break, with the cell's margins and grid line (0 x 0 for an empty cell).
    QSize TextSize(int col, int row) const;

    // Cut texts. With SetMarkCutText(true) a line of a plain-text cell that is wider than
    // its cell is drawn cut with "…" at its end, and a cell whose text is not drawn whole
    // (header cells too) shows the whole text as its tool tip. Off by default: a text is
    // clipped at the cell's edge. Markup cells are drawn as they are, without a tool tip.
    void SetMarkCutText(bool on);
    // The text the cell draws, line breaks as LF: with cut texts marked, every line too
    // wide for the cell as drawn now cut with "…". A markup cell's text as it is.
    QString ShownText(int col, int row) const;
    // With cut texts marked, the whole plain text (line breaks as LF) of a cell whose text
    // is not drawn whole; else empty.
    QString CutTextToolTip(int col, int row) const;

    TAdvGridModel *GridModel() const { return model_; }

signals:
    void cellClicked(int col, int row);
    void checkBoxClicked(int col, int row, bool checked);
    void cellEdited(int col, int row);
    void clickSorted(int col);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class TAdvGridDelegate;
    friend class TAdvGridHeader;
    friend class TAdvGridFrozen;
    struct HtmlCache;

    // Column widths, row heights, spans and edit triggers of the frozen view follow the grid.
    void SyncFrozen();
    void UpdateFrozenGeometry();

    void PaintCell(QPainter *painter, const QRect &rect, int col, int row, bool selected) const;
    void PaintText(QPainter *painter, const QRect &rect, const QString &text, const QFont &font,
                   const TAdvCellStyle &style) const;
    // A change of row's cells (row 0: the header row), unless a bulk fill runs.
    void Repaint(int row);
    // Every view of the cells or of the header row: the grid's and, while columns are frozen,
    // the frozen view's, which lies over the grid's left edge and is drawn on its own.
    void RepaintCells();
    void RepaintHeader();
    void OnHeaderClicked(int col);

    TAdvGridModel *model_ = nullptr;
    int fixedCols_ = 0;
    int frozenCols_ = 0;
    TAdvGridFrozen *frozen_ = nullptr; // child view; exists while columns are frozen
    int updating_ = 0;
    bool editing_ = false;
    bool enterMovesDown_ = false;
    bool clickSort_ = false;
    bool markCutText_ = false;
    bool showSelection_ = true;
    int lastSortCol_ = -1;
    bool lastSortAscending_ = true;
    Qt::Alignment defaultAlignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment headerAlignment_ = Qt::AlignCenter;
    QColor fixedColor_;
    std::unique_ptr<QFont> fixedFont_;
    std::vector<std::optional<Qt::Alignment>> colAlignment_;
    std::vector<TAdvEditor> colEditor_;
    std::vector<int> colWidth_;
    StyleHandler styleHandler_;
    CanEditHandler canEdit_;
    ValidateHandler validate_;
    std::unique_ptr<HtmlCache> html_;
};
