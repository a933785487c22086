/*
 * Stores the grid's cells row after row in one vector and presents them to Qt views with the
 * header row split off. Callers work in grid coordinates through At and Extra, or their
 * non-throwing twins Find and FindExtra; the Qt overrides turn model row r into grid row r + 1
 * before using the same lookups. Writes through references and ClearRows emit nothing, so
 * NotifyChanged has to follow them, while an edit through setData passes the commit handler and
 * announces itself.
 */
#include "platform/ui/AdvGridModel.h"

#include <stdexcept>

TAdvGridModel::TAdvGridModel(QObject *parent) : QAbstractTableModel(parent) {
    cells_.resize(0);
}

// Offset multiplies by the column count, so a new width shifts the rows after the first: cell (1,
// 2) is at 7 with 3 columns and at 9 with 4. The loop reads with the old cols_ and writes with the
// new one, so cols_ may change only after it.
void TAdvGridModel::SetColCount(int cols) {
    if (cols < 0)
        throw std::out_of_range("TAdvGridModel::SetColCount: negative column count");
    if (cols == cols_)
        return;
    beginResetModel();
    std::vector<TAdvCell> moved(std::size_t(rows_) * std::size_t(cols));
    const int keep = std::min(cols, cols_);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < keep; ++c)
            moved[std::size_t(r) * cols + c] = std::move(cells_[Offset(c, r)]);
    cells_ = std::move(moved);
    cols_ = cols;
    endResetModel();
}

// Rows lie one after another, so growing or shrinking at the end leaves the offsets of the kept
// cells alone. The ranges given to Qt are model rows: going from 3 to 5 grid rows inserts model
// rows 2 to 3, and going back removes the same two.
void TAdvGridModel::SetRowCount(int rows) {
    if (rows < 1)
        rows = 1;
    if (rows == rows_)
        return;
    if (rows > rows_) {
        beginInsertRows(QModelIndex(), rows_ - 1, rows - 2);
        cells_.resize(std::size_t(rows) * std::size_t(cols_));
        rows_ = rows;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), rows - 1, rows_ - 2);
        cells_.resize(std::size_t(rows) * std::size_t(cols_));
        rows_ = rows;
        endRemoveRows();
    }
}

TAdvCell &TAdvGridModel::At(int col, int row) {
    if (!IsValid(col, row))
        throw std::out_of_range("TAdvGrid: cell " + std::to_string(col) + "," + std::to_string(row) +
                                " outside the grid");
    return cells_[Offset(col, row)];
}

const TAdvCell *TAdvGridModel::Find(int col, int row) const {
    return IsValid(col, row) ? &cells_[Offset(col, row)] : nullptr;
}

// Allocates the attribute block on first use, so code that only reads should call FindExtra. The
// block keeps its address when its cell is moved, whereas a reference from At dies when the vector
// is replaced.
TAdvCellExtra &TAdvGridModel::Extra(int col, int row) {
    TAdvCell &cell = At(col, row);
    if (!cell.extra)
        cell.extra = std::make_unique<TAdvCellExtra>();
    return *cell.extra;
}

const TAdvCellExtra *TAdvGridModel::FindExtra(int col, int row) const {
    const TAdvCell *cell = Find(col, row);
    return cell ? cell->extra.get() : nullptr;
}

void TAdvGridModel::ClearRows(int first, int count) {
    // Taken before first is clamped, so a negative start shortens the range: with enough rows,
    // ClearRows(-2, 5) empties rows 0 to 2.
    const int last = std::min(rows_, first + count) - 1;
    first = std::max(first, 0);
    for (int r = first; r <= last; ++r)
        for (int c = 0; c < cols_; ++c) {
            TAdvCell &cell = cells_[Offset(c, r)];
            cell.text.clear();
            cell.extra.reset();
        }
}

// The order holds grid row numbers from 1, without the header: with four grid rows, {3, 1, 2} puts
// old row 3 first. Each number must occur once, because the cells are moved out of the old store,
// not copied.
void TAdvGridModel::ReorderDataRows(const std::vector<int> &order) {
    if (order.size() != std::size_t(rows_ - 1))
        throw std::invalid_argument("TAdvGridModel::ReorderDataRows: wrong permutation size");
    std::vector<TAdvCell> sorted(cells_.size());
    for (int c = 0; c < cols_; ++c)
        sorted[Offset(c, 0)] = std::move(cells_[Offset(c, 0)]);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int from = order[i];
        if (from < 1 || from >= rows_)
            throw std::out_of_range("TAdvGridModel::ReorderDataRows: row outside the grid");
        for (int c = 0; c < cols_; ++c)
            sorted[Offset(c, int(i) + 1)] = std::move(cells_[Offset(c, from)]);
    }
    emit layoutAboutToBeChanged();
    cells_ = std::move(sorted);
    emit layoutChanged();
}

void TAdvGridModel::NotifyChanged(int firstRow, int lastRow) {
    if (cols_ == 0)
        return;
    // Views know grid row 0 only as header sections, so it needs its own signal. NotifyChanged(0,
    // 3) reports the header and then model rows 0 to 2.
    if (firstRow <= 0)
        emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
    firstRow = std::max(firstRow, 1);
    lastRow = std::min(lastRow, rows_ - 1);
    if (firstRow <= lastRow)
        emit dataChanged(index(firstRow - 1, 0), index(lastRow - 1, cols_ - 1));
}

int TAdvGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : rows_ - 1;
}

int TAdvGridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : cols_;
}

QVariant TAdvGridModel::data(const QModelIndex &index, int role) const {
    const TAdvCell *cell = Find(index.column(), index.row() + 1);
    if (!cell)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell->text;
    case Qt::CheckStateRole:
        if (cell->extra && cell->extra->hasCheckBox)
            return cell->extra->checked ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

QVariant TAdvGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const TAdvCell *cell = Find(section, 0);
        return cell ? cell->text : QString();
    }
    return {};
}

Qt::ItemFlags TAdvGridModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int col = index.column();
    const int row = index.row() + 1;
    const TAdvCellExtra *extra = FindExtra(col, row);
    // A check box cell gets no text editor whatever the handler says, and without a handler no
    // cell is editable.
    if (editable_ && editable_(col, row) && !(extra && extra->hasCheckBox))
        result |= Qt::ItemIsEditable;
    return result;
}

bool TAdvGridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole)
        return false;
    const int col = index.column();
    const int row = index.row() + 1;
    if (!IsValid(col, row))
        return false;
    QString text = value.toString();
    // The handler has the text by reference, so its version is the one stored. A refusal leaves
    // the cell untouched and emits nothing.
    if (commit_ && !commit_(col, row, text))
        return false;
    At(col, row).text = text;
    emit dataChanged(index, index);
    emit cellCommitted(col, row);
    return true;
}
