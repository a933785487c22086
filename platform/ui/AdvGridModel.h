#pragma once
// The dense cell store behind TAdvGrid. Cells are addressed by grid column and grid row;
// grid row 0 is the fixed header row, which the view shows in its horizontal header, so the
// Qt model's row r is grid row r + 1. Text is kept per cell in one flat vector; the rarer
// attributes (colours, alignment, check box, picture) live in a block allocated on demand.
#include <QAbstractTableModel>
#include <QColor>
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// How a picture sits in its cell.
enum class TAdvPictureFit {
    Original,   // drawn at its own size, clipped to the cell
    Shrink,     // shrunk to the cell (never enlarged), proportions kept
    Stretch,    // scaled to the cell, proportions kept
};

struct TAdvCellPicture {
    QPixmap pixmap;
    TAdvPictureFit fit = TAdvPictureFit::Shrink;
    int margin = 0;
    Qt::Alignment alignment = Qt::AlignCenter;
};

// Attributes a cell may carry besides its text.
struct TAdvCellExtra {
    std::optional<QColor> background;
    std::optional<QColor> foreground;
    std::optional<Qt::Alignment> alignment;
    bool hasCheckBox = false;
    bool checked = false;
    std::optional<TAdvCellPicture> picture;
};

struct TAdvCell {
    QString text;
    std::unique_ptr<TAdvCellExtra> extra;
};

class TAdvGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Commit of an edited text: returns false to refuse the value (it may also change it).
    using CommitHandler = std::function<bool(int col, int row, QString &value)>;
    using EditableHandler = std::function<bool(int col, int row)>;

    explicit TAdvGridModel(QObject *parent = nullptr);

    int ColCount() const { return cols_; }
    int RowCount() const { return rows_; } // grid rows, header row included
    void SetColCount(int cols);
    void SetRowCount(int rows); // at least 1 (the header row)

    bool IsValid(int col, int row) const { return col >= 0 && col < cols_ && row >= 0 && row < rows_; }
    // Throws std::out_of_range outside the grid.
    TAdvCell &At(int col, int row);
    // nullptr outside the grid.
    const TAdvCell *Find(int col, int row) const;
    TAdvCellExtra &Extra(int col, int row);
    const TAdvCellExtra *FindExtra(int col, int row) const;

    // Empties rows [first, first + count) (text and attributes).
    void ClearRows(int first, int count);
    // Reorders grid rows 1.. by the permutation: new row 1 + i takes old row order[i].
    void ReorderDataRows(const std::vector<int> &order);

    void SetCommitHandler(CommitHandler handler) { commit_ = std::move(handler); }
    void SetEditableHandler(EditableHandler handler) { editable_ = std::move(handler); }

    // Tells attached views that grid cells changed (used after bulk writes).
    void NotifyChanged(int firstRow, int lastRow);

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    // An edited text passed the commit handler and was stored.
    void cellCommitted(int col, int row);

private:
    std::size_t Offset(int col, int row) const { return std::size_t(row) * std::size_t(cols_) + std::size_t(col); }

    int cols_ = 0;
    int rows_ = 1;
    std::vector<TAdvCell> cells_;
    CommitHandler commit_;
    EditableHandler editable_;
};
