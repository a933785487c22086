#pragma once
// The odds of one race for the eight bet types, kept ×10 as integers (35 = odds 3.5).
// 0 means not loaded; nines of the field's width mean the file gave no odds. The cells
// live inside the object (no allocation per load) and a lookup is one array index.
//
// Bet type codes: 1 win, 2 place, 3 bracket quinella, 4 quinella, 5 quinella place
// (wide), 6 exacta, 7 trio, 8 trifecta.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>

class TRaceTextFile;

struct TPlaceOdds {
    qint32 Value = 0; // floor((Low + High) / 2), or 9999 for no odds
    qint32 Low = 0;
    qint32 High = 0;
};

class TRaceOdds {
public:
    // The race whose lines are read, and the text that error entries carry as detail.
    struct Target {
        int Course = 0;
        int RaceNo = 0;
        QString Detail;
    };

    TRaceOdds();

    // Every cell 0, the odds kind empty, the found flags cleared.
    void Clear();

    // Reads the race's line of "O1.DAT" at path: selector 0 all, 1 win, 2 place,
    // 3 bracket quinella. 0, or -900 when the file could not be read (error entry).
    // A missing file or a missing line leaves the found flag unset and returns 0.
    int ReadO1Odds(int selector, const QString &path, const Target &target);
    // The same for "O2.DAT" (file 2, quinella) .. "O6.DAT" (file 6, trifecta).
    int ReadOddsFile(int file, const QString &path, const Target &target);

    // Stores one entry of a file line. Nothing happens when its first byte is not a
    // digit, the type is not 1..8 or the odds part is not a whole number. Numbers
    // outside the type's table throw std::out_of_range.
    void ParseOddsField(int type, QByteArrayView text);

    // The cell ×10 of a combination: the two numbers of types 3, 4, 5 and the three of
    // type 7 are put in ascending order first; place gives its middle value. Throws
    // std::out_of_range for numbers outside the type's table or a type not 1..8.
    qint32 Value(int type, int a, int b = 0, int c = 0) const;

    qint32 Win(int horse) const;
    const TPlaceOdds &Place(int horse) const;

    // The race's line was found in "O<file>.DAT" (file 1..6). Found(1) is "has odds".
    bool Found(int file) const;
    // Data kind of the race's O1 line ("4", "5": final odds); empty when not loaded.
    const QByteArray &Kind() const { return kind_; }

    // The no-odds value of a bet type's cells (9999 .. 9999999); 0 for other types.
    static qint32 NoOddsValue(int type);

private:
    struct Layout;
    // Finds the race's line and copies it into line_; false when none.
    bool FindLine(TRaceTextFile &file, int lineLength, const Target &target);
    // Parses the entries of one table from line_; returns false at the first entry that
    // failed when stopAtError is set. Failures are gathered into one error entry.
    bool ParseTable(const Layout &layout, bool stopAtError, const QString &routine,
                    const Target &target);
    qint32 &Cell(int type, int a, int b, int c);

    std::array<qint32, 25> win_{};
    std::array<TPlaceOdds, 25> place_{};
    std::array<qint32, 9 * 9> waku_{};
    std::array<qint32, 25 * 25> umaren_{};
    std::array<qint32, 25 * 25> wide_{};
    std::array<qint32, 25 * 25> umatan_{};
    std::array<qint32, 25 * 25 * 25> sanrenpuku_{};
    std::array<qint32, 25 * 25 * 25> sanrentan_{};
    std::array<bool, 7> found_{};
    QByteArray kind_;
    QByteArray line_; // the matching line, padded with blanks to the record length
};
