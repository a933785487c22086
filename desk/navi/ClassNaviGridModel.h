#pragma once
// The bet navigator's grid as a table model over the navigator's rows (no cell objects):
// 17 columns as the grid has always had them, 0 a narrow fixed column, 1 the row number,
// 2 the check box, 3 the bet type, 4 the combination, 5 the odds, 6 the stake (the only
// editable cell), 7 the payout, and the hidden columns 8, 9, 10 (numbers), 11 (bet type
// code) and 16 (extraction flag). Columns 12 to 15 are empty.
#include <QAbstractTableModel>
#include <functional>

class TBakenNavi;

class TNaviGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColFixed = 0,
        ColNo = 1,
        ColCheck = 2,
        ColKakeshiki = 3,
        ColKaime = 4,
        ColOdds = 5,
        ColStake = 6,
        ColPayout = 7,
        ColFirst = 8,
        ColSecond = 9,
        ColThird = 10,
        ColCode = 11,
        ColChushutsu = 16,
        ColumnCount = 17
    };

    explicit TNaviGridModel(TBakenNavi &navi, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The check box (CheckStateRole on column 2) and the stake (EditRole on column 6). A
    // refused stake changes nothing and emits stakeRefused.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Runs change (which refills the rows) as a reset of the model.
    void Reload(const std::function<void()> &change);
    // After values of the rows changed (odds, stakes, check boxes).
    void ValuesChanged();
    // Whether the last stake edit was accepted.
    bool LastEditAccepted() const { return lastEditAccepted_; }

signals:
    // The checked count or the stake sum may have changed.
    void totalsChanged();
    // A stake edit was refused: the message to show.
    void stakeRefused(int row, const QString &message);
    // A stake edit was accepted (the distribution-done flag is cleared).
    void stakeAccepted(int row);

private:
    TBakenNavi &navi_;
    bool lastEditAccepted_ = false;
};
