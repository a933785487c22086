/*
 * Serves the navigator's rows to a Qt view and takes back the two things the user can change
 * there, the check mark and the stake. The model keeps no cell values of its own: data reads the
 * navigator at each call, and setData hands a change to the navigator before it tells the views.
 * Changes made directly in the navigator must therefore be announced, through Reload when the rows
 * are replaced and through ValuesChanged when only their contents differ.
 */
#include "desk/navi/ClassNaviGridModel.h"

#include "data/UnitCodeTables.h"
#include "desk/navi/ClassBakenNavi.h"

namespace {

const char *const kHeaders[TNaviGridModel::ColPayout + 1] = {
    "", "No.", "選択", "賭式", "買い目", "ｵｯｽﾞ", "購入額", "払戻額",
};

} // namespace

TNaviGridModel::TNaviGridModel(TBakenNavi &navi, QObject *parent) : QAbstractTableModel(parent), navi_(navi) {}

// A valid parent means a child of a cell, and a flat table has none.
int TNaviGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : navi_.RowCount(); }

int TNaviGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TNaviGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= navi_.RowCount())
        return QVariant();
    const TNaviRow &r = navi_.Row(index.row());
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (col) {
        case ColNo:
            return index.row() + 1;
        case ColKakeshiki:
            return GetKakeshikiName(r.Kakeshiki);
        case ColKaime:
            return r.KumibanText();
        case ColOdds:
            return r.OddsText();
        case ColStake:
            // A row without a stake shows blank cells, not 0, for stake and payout.
            return r.Stake > 0 ? QVariant(QString::number(r.Stake)) : QVariant(QString());
        case ColPayout:
            return r.Stake > 0 ? QVariant(QString::number(r.Payout)) : QVariant(QString());
        case ColFirst:
            return r.First;
        case ColSecond:
            return r.Second;
        case ColThird:
            return r.Third;
        case ColCode:
            return r.Kakeshiki;
        case ColChushutsu:
            return r.Chushutsu ? 1 : 0;
        default:
            return QVariant();
        }
    case Qt::CheckStateRole:
        if (col == ColCheck)
            return r.Checked ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (col >= ColCheck && col <= ColKaime)
            return int(Qt::AlignCenter);
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant TNaviGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QVariant();
    // The header array ends at ColPayout, so this limit keeps the hidden columns 8 to 16 from
    // reading past it.
    if (role == Qt::DisplayRole && section >= 0 && section <= ColPayout)
        return QString::fromUtf8(kHeaders[section]);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}

Qt::ItemFlags TNaviGridModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColCheck)
        f |= Qt::ItemIsUserCheckable;
    else if (index.column() == ColStake)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TNaviGridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || index.row() >= navi_.RowCount())
        return false;
    const int row = index.row();
    if (index.column() == ColCheck && role == Qt::CheckStateRole) {
        navi_.SetChecked(row, value.toInt() == Qt::Checked);
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit totalsChanged();
        return true;
    }
    if (index.column() == ColStake && role == Qt::EditRole) {
        const TBakenNavi::TStakeResult result = navi_.SetStakeText(row, value.toString());
        // Set before any signal goes out, so a slot or the stake editor that asks LastEditAccepted
        // sees the result of this edit.
        lastEditAccepted_ = result == TBakenNavi::TStakeResult::Accepted;
        if (!lastEditAccepted_) {
            emit stakeRefused(row, TBakenNavi::StakeMessage(result));
            return false;
        }
        // The payout cell is shown or blanked by the stake, so the announced range runs over both
        // cells.
        emit dataChanged(this->index(row, ColStake), this->index(row, ColPayout));
        emit totalsChanged();
        emit stakeAccepted(row);
        return true;
    }
    return false;
}

void TNaviGridModel::Reload(const std::function<void()> &change) {
    // The row count may change inside change(), so it has to run between the two reset calls;
    // views drop their old indexes.
    beginResetModel();
    change();
    endResetModel();
    emit totalsChanged();
}

void TNaviGridModel::ValuesChanged() {
    // With no rows the last index would lie at row -1, so only the totals are announced.
    if (navi_.RowCount() > 0)
        emit dataChanged(index(0, 0), index(navi_.RowCount() - 1, ColumnCount - 1));
    emit totalsChanged();
}
