/*
 * Loads the odds of one race from fixed-width text lines into flat arrays and looks them up by
 * combination. A read function finds the race's line, copies it blank-padded into line_, and
 * ParseTable cuts it into entries that ParseOddsField stores through Cell. Value goes through the
 * same Cell, so storing and looking up share one index formula and one set of range checks. The
 * read functions reset only their own found flag, not the cells, so Clear must run before another
 * race is loaded into the same object.
 */
#include "data/ClassRaceOdds.h"

#include "data/ClassErrorLog.h"
#include "data/ClassRaceTextFile.h"
#include "data/UnitRecord.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// A whole number as the record fields read: leading blanks, an optional sign, then
// digits to the end. False for anything else (an empty text included).
bool ParseWhole(QByteArrayView text, qint64 *value) {
    // *value is written only on success, so callers keep their preset value on a bad field.
    // Trailing blanks make the field invalid.
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size())
        return false;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // The limit is tested before the next digit is added, so the result is at most 1000000009
        // and also fits an int.
        if (c < '0' || c > '9' || v > 100000000)
            return false;
        v = v * 10 + (c - '0');
    }
    *value = negative ? -v : v;
    return true;
}

// Characters pos..pos+len-1 (1-based) of an entry, cut at its end.
QByteArrayView Part(QByteArrayView text, int pos, int len) {
    if (pos > text.size())
        return QByteArrayView();
    // pos must be at least 1. An entry shorter than the field yields the characters it has.
    return text.sliced(pos - 1, std::min<qsizetype>(len, text.size() - pos + 1));
}

int Number(QByteArrayView text, int pos, int len) {
    qint64 v = 0;
    // A blank or malformed number becomes 0, which lies below the lower bound of every table, so
    // Cell then throws instead of storing it.
    return ParseWhole(Part(text, pos, len), &v) ? static_cast<int>(v) : 0;
}

bool AllZeros(QByteArrayView text) {
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c != '0')
            return false;
    }
    return true;
}

void CheckRange(int type, int value, int lo, int hi) {
    if (value < lo || value > hi)
        throw std::out_of_range("bet type " + std::to_string(type) + ": number " +
                                std::to_string(value) + " outside " + std::to_string(lo) + ".." +
                                std::to_string(hi));
}

void Sort2(int &a, int &b) {
    if (a > b)
        std::swap(a, b);
}

void Sort3(int &a, int &b, int &c) {
    // The third step is needed when the smallest number comes last: 9,7,4 becomes 7,9,4, then
    // 7,4,9, then 4,7,9.
    Sort2(a, b);
    Sort2(b, c);
    Sort2(a, b);
}

} // namespace

// Where the entries of one bet type lie in its file's line.
struct TRaceOdds::Layout {
    int type;
    int start;  // position of the first entry
    int count;  // entries
    int width;  // characters per entry
    // The widths add up to width; a 0 ends the list early.
    std::array<int, 5> parts; // widths of numbers, odds, popularity (for error details)
};

namespace {

// Indexed by file number 1..6, as is kLineLengths; element 0 is a filler.
const char *const kRoutines[7] = {
    "",
    "RaceClass - 単複枠オッズ読込",
    "RaceClass - 馬連オッズ読込",
    "RaceClass - ワイドオッズ読込",
    "RaceClass - 馬単オッズ読込",
    "RaceClass - ３連複オッズ読込",
    "RaceClass - ３連単オッズ読込",
};

const int kLineLengths[7] = {0,
                             JVRecord::kLengthO1,
                             JVRecord::kLengthO2,
                             JVRecord::kLengthO3,
                             JVRecord::kLengthO4,
                             JVRecord::kLengthO5,
                             JVRecord::kLengthO6};

} // namespace

TRaceOdds::TRaceOdds() {
    line_.reserve(JVRecord::kLengthO6);
}

void TRaceOdds::Clear() {
    win_.fill(0);
    place_.fill(TPlaceOdds());
    waku_.fill(0);
    umaren_.fill(0);
    wide_.fill(0);
    umatan_.fill(0);
    sanrenpuku_.fill(0);
    sanrentan_.fill(0);
    found_.fill(false);
    kind_.clear();
}

// As many nines as the odds field of the type has digits, in step with kOddsLen in ParseOddsField.
qint32 TRaceOdds::NoOddsValue(int type) {
    switch (type) {
    case 1:
    case 2:
        return 9999;
    case 3:
    case 5:
        return 99999;
    case 4:
    case 6:
    case 7:
        return 999999;
    case 8:
        return 9999999;
    default:
        return 0;
    }
}

// Checks the numbers, then turns them into an index with base 9 for brackets and base 25 for
// horses: quinella 3-12 lies at 3*25+12 = 87. Throws before touching an array when a number is out
// of range. The caller brings unordered combinations in ascending order.
qint32 &TRaceOdds::Cell(int type, int a, int b, int c) {
    switch (type) {
    case 1:
        CheckRange(type, a, 1, 24);
        return win_[a];
    case 2:
        CheckRange(type, a, 1, 24);
        return place_[a].Value;
    case 3:
        CheckRange(type, a, 1, 8);
        CheckRange(type, b, 1, 8);
        return waku_[a * 9 + b];
    case 4:
    case 5:
        // In an ascending pair the smaller number is at most 23 and the larger at least 2; the
        // trio bounds below follow the same reasoning.
        CheckRange(type, a, 1, 23);
        CheckRange(type, b, 2, 24);
        return (type == 4 ? umaren_ : wide_)[a * 25 + b];
    case 6:
        CheckRange(type, a, 1, 24);
        CheckRange(type, b, 1, 24);
        return umatan_[a * 25 + b];
    case 7:
        CheckRange(type, a, 1, 22);
        CheckRange(type, b, 2, 23);
        CheckRange(type, c, 3, 24);
        return sanrenpuku_[(a * 25 + b) * 25 + c];
    case 8:
        CheckRange(type, a, 1, 24);
        CheckRange(type, b, 1, 24);
        CheckRange(type, c, 1, 24);
        return sanrentan_[(a * 25 + b) * 25 + c];
    default:
        throw std::out_of_range("bet type " + std::to_string(type) + " has no odds table");
    }
}

qint32 TRaceOdds::Value(int type, int a, int b, int c) const {
    // Sorts the by-value copies, so 12-3 finds the quinella cell of 3-12. Exacta and trifecta keep
    // their order because it is part of the bet.
    if (type >= 3 && type <= 5)
        Sort2(a, b);
    else if (type == 7)
        Sort3(a, b, c);
    // The cast only lets the const lookup share Cell; the reference is read at once and nothing is
    // written.
    return const_cast<TRaceOdds *>(this)->Cell(type, a, b, c);
}

qint32 TRaceOdds::Win(int horse) const {
    CheckRange(1, horse, 1, 24);
    return win_[horse];
}

const TPlaceOdds &TRaceOdds::Place(int horse) const {
    CheckRange(2, horse, 1, 24);
    return place_[horse];
}

bool TRaceOdds::Found(int file) const {
    return file >= 1 && file <= 6 && found_[file];
}

// Traced for win, "05003502" has horse 05 and odds 0035, so win_[5] becomes 35, that is 3.5.
// Numbers are stored in the order given, so entries of types 3, 4, 5 and 7 must list them
// ascending for Value to find them.
void TRaceOdds::ParseOddsField(int type, QByteArrayView text) {
    if (text.isEmpty() || text[0] < '0' || text[0] > '9' || type < 1 || type > 8)
        return;
    // Where the odds part lies: win and place 3-6, bracket quinella 3-7, quinella and
    // exacta 5-10, wide 5-9 (lowest), trio 7-12, trifecta 7-13.
    static const int kOddsPos[9] = {0, 3, 3, 3, 5, 5, 5, 7, 7};
    static const int kOddsLen[9] = {0, 4, 4, 5, 6, 5, 6, 6, 7};
    const QByteArrayView oddsText = Part(text, kOddsPos[type], kOddsLen[type]);
    qint64 odds = 0;
    // Comes before the horse numbers are looked at, so an entry whose odds part is not a number
    // leaves its cell as it was and raises no error.
    if (!ParseWhole(oddsText, &odds))
        return;
    // All zeros in the file stand for no odds. They are stored as nines, since a 0 cell means not
    // loaded.
    const bool none = AllZeros(oddsText);

    int a = 0, b = 0, c = 0;
    switch (type) {
    case 1:
    case 2:
        a = Number(text, 1, 2);
        break;
    case 3:
        a = Number(text, 1, 1);
        b = Number(text, 2, 1);
        break;
    case 4:
    case 5:
    case 6:
        a = Number(text, 1, 2);
        b = Number(text, 3, 2);
        break;
    default:
        a = Number(text, 1, 2);
        b = Number(text, 3, 2);
        c = Number(text, 5, 2);
        break;
    }

    if (type == 2) {
        CheckRange(type, a, 1, 24);
        TPlaceOdds &cell = place_[a];
        if (none) {
            cell.Value = NoOddsValue(2);
            return;
        }
        qint64 high = 0;
        // Both odds must be readable before the cell changes, so Low is not stored without its
        // High.
        if (!ParseWhole(Part(text, 7, 4), &high))
            return;
        const qint64 sum = odds + high;
        // Integer division truncates toward zero, so the negative branch rounds the other way to
        // give a floor: 15 and 24 sum to 39 and give 19, while a sum of -3 gives -2.
        cell.Value = static_cast<qint32>(sum >= 0 ? sum / 2 : -((-sum + 1) / 2));
        cell.Low = static_cast<qint32>(odds);
        cell.High = static_cast<qint32>(high);
        return;
    }
    Cell(type, a, b, c) = none ? NoOddsValue(type) : static_cast<qint32>(odds);
}

bool TRaceOdds::FindLine(TRaceTextFile &file, int lineLength, const Target &target) {
    const QByteArrayView line = file.FindLine(lineLength, [&](QByteArrayView l) {
        return LineNumber2(l, 20) == target.Course && LineNumber2(l, 26) == target.RaceNo;
    });
    if (line.isEmpty())
        return false;
    // The line's first characters go into a buffer of the record's length.
    line_.resize(lineLength);
    // The fill must precede the copy. Entries missing from a short line then start with a blank,
    // which ParseTable skips.
    line_.fill(' ');
    std::memcpy(line_.data(), line.data(), std::min<qsizetype>(line.size(), lineLength));
    return true;
}

// The line must reach at least start - 1 + count * width characters. A bad entry does not undo the
// cells stored before it.
bool TRaceOdds::ParseTable(const Layout &layout, bool stopAtError, const QString &routine,
                           const Target &target) {
    int failures = 0;
    QString message;
    QString entryLines;
    for (int i = 0; i < layout.count; ++i) {
        const QByteArrayView entry =
            QByteArrayView(line_).sliced(layout.start - 1 + i * layout.width, layout.width);
        if (entry[0] == ' ')
            continue;
        try {
            ParseOddsField(layout.type, entry);
        } catch (const std::exception &e) {
            // Only the first failure supplies the message and the entry's text, split into its
            // parts; later ones are just counted.
            if (failures++ == 0) {
                message = RaceExceptionMessage(e);
                int pos = 0;
                for (int w : layout.parts) {
                    if (w == 0)
                        break;
                    entryLines += QStringLiteral("\r\n") + QString::fromLatin1(entry.sliced(pos, w));
                    pos += w;
                }
            }
            if (stopAtError)
                break;
        }
    }
    if (failures == 0)
        return true;
    // One entry for the whole file, however many of its entries were bad.
    QString detail = target.Detail + entryLines;
    if (failures > 1)
        detail += QStringLiteral("\r\n件数 = %1").arg(failures);
    if (ErrorLog)
        ErrorLog->WriteError(-999, routine, message, detail);
    return false;
}

int TRaceOdds::ReadO1Odds(int selector, const QString &path, const Target &target) {
    // Cleared first, so a missing file, a missing line or an exception while opening does not
    // leave the flag of an earlier load.
    found_[1] = false;
    const QString routine = QString::fromUtf8(kRoutines[1]);
    try {
        TRaceTextFile file(path);
        if (!file.Exists())
            return 0;
        file.Open();
        if (!FindLine(file, kLineLengths[1], target))
            return 0;
        found_[1] = true;
        kind_ = line_.mid(2, 1);
        static const Layout kWin{1, 44, 28, 8, {2, 4, 2, 0, 0}};
        static const Layout kPlace{2, 268, 28, 12, {2, 4, 4, 2, 0}};
        static const Layout kWaku{3, 604, 36, 9, {1, 1, 5, 2, 0}};
        const struct {
            int selector;
            int flagPos;
            const Layout &layout;
        } tables[] = {{1, 40, kWin}, {2, 41, kPlace}, {3, 42, kWaku}};
        for (const auto &t : tables) {
            // A table is read when the selector asks for it and its own flag byte in the line is
            // '7'.
            if ((selector != 0 && selector != t.selector) || line_.at(t.flagPos - 1) != '7')
                continue;
            if (!ParseTable(t.layout, true, routine, target)) {
                // A bad entry ends the whole read and withdraws the flag, yet the result is still
                // 0; -900 is left for exceptions such as a file that cannot be opened.
                found_[1] = false;
                break;
            }
        }
        return 0;
    } catch (const std::exception &e) {
        if (ErrorLog)
            ErrorLog->WriteError(-999, routine, RaceExceptionMessage(e), target.Detail);
        return -900;
    }
}

int TRaceOdds::ReadOddsFile(int fileNo, const QString &path, const Target &target) {
    // Thrown outside the try block, so a wrong file number reaches the caller instead of becoming
    // a log entry and -900.
    if (fileNo < 2 || fileNo > 6)
        throw std::out_of_range("odds file O" + std::to_string(fileNo));
    // Indexed by file number; the bet type is the file number plus 2.
    static const Layout kLayouts[7] = {
        {}, {},
        {4, 41, 153, 13, {2, 2, 6, 3, 0}},
        {5, 41, 153, 17, {2, 2, 5, 5, 3}},
        {6, 41, 306, 13, {2, 2, 6, 3, 0}},
        {7, 41, 816, 15, {2, 2, 2, 6, 3}},
        {8, 41, 4896, 17, {2, 2, 2, 7, 4}},
    };
    found_[fileNo] = false;
    const QString routine = QString::fromUtf8(kRoutines[fileNo]);
    try {
        TRaceTextFile file(path);
        if (!file.Exists())
            return 0;
        file.Open();
        if (!FindLine(file, kLineLengths[fileNo], target))
            return 0;
        found_[fileNo] = true;
        // Unlike O1, parsing goes on after a bad entry, so the remaining cells are still filled
        // although the flag is withdrawn.
        if (!ParseTable(kLayouts[fileNo], false, routine, target))
            found_[fileNo] = false;
        return 0;
    } catch (const std::exception &e) {
        if (ErrorLog)
            ErrorLog->WriteError(-999, routine, RaceExceptionMessage(e), target.Detail);
        return -900;
    }
}
