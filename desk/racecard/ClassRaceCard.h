#pragma once
// The race card ("出馬表") without widgets: what the grid grdDenmaMain and the race header
// show for the race of the main window's TRace. It loads the race, builds every cell text
// (HTML cells as the grid draws them), the frame spans, the race header texts, the colours
// of a cell, the help text of a clicked column, and runs the odds button's fetch through
// the import window of the race's service. The window (TRaceCardFrame) copies the cells to
// the grid and shows the messages this class returns.
//
// Grid addressing as the grid's: (col, row), row 0 the header, row r shows horse number r.
// Colours are 24-bit values $BBGGRR as the settings file stores them.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class TCongratulations;
class TConfig;
class TErrorLog;
class TRace;

namespace RaceCard {

constexpr int kColCount = 40;
constexpr int kFixedCols = 6; // frame, number, three marks, name: they stay in place
constexpr int kHeaderHeight = 40;
constexpr int kRowHeight = 32;
constexpr int kDefaultColWidth = 24;
constexpr int kColSilks = 8;
constexpr int kColWinOdds = 12;
constexpr int kColPlaceOdds = 13;
constexpr int kColJockeyCode = 14;
constexpr int kColTrainerCode = 15;
constexpr int kColFirstBlock = 16;  // name column of the watched kind's block
constexpr int kColSecondBlock = 22; // name column of the other block
constexpr int kColRates = 32;       // 32..35 jockey, 36..39 trainer (numbers for the filter)

// Colours ($BBGGRR).
constexpr int kWhite = 0xFFFFFF;
constexpr int kBlack = 0x000000;
constexpr int kSkyBlue = 0xF0CAA6;
constexpr int kRed = 0x0000FF;
constexpr int kYellow = 0x00FFFF;
constexpr int kFuchsia = 0xFF00FF;

enum class TAlign { Default, Left, LeftTop, Right, Centre };

// One column of the grid as InitDenmaGrid sets it up (the block headers come from the card,
// since they depend on the watched kind and the service).
struct TColumnSpec {
    QString header;
    int width = 0;
    TAlign align = TAlign::Default;
};
TColumnSpec Column(int col);

// Message boxes the window shows for the card.
// Plain: a message without an icon.
enum class TMessageKind { None, Warning, Information, Plain };
struct TMessage {
    TMessageKind kind = TMessageKind::None;
    QString text;
    explicit operator bool() const { return kind != TMessageKind::None; }
};

struct TCellColour {
    int background = kWhite;
    std::optional<int> font; // the grid's default when empty
};

// The race header above the grid.
struct THeader {
    QString jomei;   // lblJomei
    QString raceNo;  // stxtRaceNo
    QString main;    // lblRaceHeaderMain
    QString sub;     // lblRaceHeaderSub
    qsizetype subDistance = 0; // where the distance begins in sub
    QString tenko;   // stxtTenko
    QString baba;    // stxtBabaJotai
};

// The texts the header assembly reads, as TRace holds them (tests build these directly).
THeader BuildHeader(const TRace &race);
// The first maxBytes bytes of a Shift-JIS text, never cutting a double-byte character.
QByteArray LeftBytes(const QByteArray &text, int maxBytes);

// Font size of the person-name cell by the name's byte length (Shift-JIS).
int NameFontSize(const QByteArray &name);

// A frame span: the frame cell of row covers rows rows.
struct TSpan {
    int row = 0;
    int rows = 1;
};

// What the card asks of the import window of one service.
class TCardLink {
public:
    virtual ~TCardLink() = default;
    // False when the import window does not exist (the component was never usable).
    virtual bool Available() const = 0;
    virtual bool IsBusy() const = 0;
    // 0, or the component's code (-1: no odds yet).
    virtual int RequestSokuhoOdds(const QString &course, int race, const QDate &date) = 0;
    // Saves the silks picture of a colour text into FukuImage; the component's result.
    virtual int GetFukuImage(const QByteArray &colour) = 0;
    virtual QString ErrorText(int code) const = 0;
};

} // namespace RaceCard

class TRaceCard {
public:
    // links: the import windows of JRA (jra) and local racing (nar); a null link counts as
    // a component that is not there. persons: the milestone object (null: no records).
    TRaceCard(TRace &race, const TCongratulations *persons, const TConfig &config, TErrorLog &log);

    void SetLinks(RaceCard::TCardLink *jra, RaceCard::TCardLink *nar);

    // The whole card of a race-list row key (date, course, race number, person kind, person
    // code). A failed race or runner load clears the card (no rows, empty header) and
    // returns the warning to show.
    RaceCard::TMessage ShowDenma(const QByteArray &rowKey);
    // The cell texts of the runner data and the person blocks, and the expected values
    // once the race has odds (again after the odds button). An exception is an error entry
    // with dialog; the cells filled so far stay.
    void ShowDenmaBasicInfo();
    // Win and place odds cells (or the scratch text).
    void ShowDenmaOdds();
    // The odds button: fetches the race's latest odds through its service's import window
    // and redraws the odds and the person blocks. Returns the message to show, if any.
    // Does nothing while an import window is busy or a fetch runs.
    RaceCard::TMessage GetLatestOdds();
    bool Fetching() const { return FFetching; }
    bool AnyImportBusy() const;

    // The grid.
    int RowCount() const { return FRowCount; }
    QString Cell(int col, int row) const;
    const std::vector<RaceCard::TSpan> &Spans() const { return FSpans; }
    // Header texts of row 0 (the block headers follow the watched kind and the service).
    QString HeaderText(int col) const;
    int ColumnWidth(int col) const;
    RaceCard::TAlign Alignment(int col) const;
    const RaceCard::THeader &Header() const { return FHeader; }
    RaceCard::TCellColour CellColour(int col, int row) const;
    // The help text of a click on a column; empty when the click leaves the text as it is.
    std::optional<QString> HelpText(int col) const;
    // The hint written when a card is shown.
    QString ShownHint() const;

    // Runner state of a row (data rows 1..RowCount()-1).
    bool IsScratched(int row) const;
    // The silks picture file of a row (empty text when the runner has no silks text).
    QString SilksPath(int row) const;
    QByteArray SilksColour(int row) const;
    // Asks the race's import window for a missing silks picture; false when it still misses.
    bool FetchSilks(int row);
    bool SilksVisible() const;

    const QByteArray &WatchKind() const { return FWatchKind; }
    const QByteArray &WatchCode() const { return FWatchCode; }
    const std::array<int, 12> &StatCols() const { return FStatCols; }
    TRace &Race() const { return FRace; }
    int Wording() const;

private:
    void SetWatch(const QByteArray &rowKey);
    void Clear();
    void SetCell(int col, int row, const QString &text);
    void BuildRows();
    void BuildFrames();
    void FillPersonBlock(int row, bool jockey, int code, double winOdds, double placeOdds);
    bool IsJRA() const;
    RaceCard::TCardLink *Link() const;

    TRace &FRace;
    const TCongratulations *FPersons;
    const TConfig &FConfig;
    TErrorLog &FLog;
    RaceCard::TCardLink *FJra = nullptr;
    RaceCard::TCardLink *FNar = nullptr;
    QByteArray FWatchKind = "KS";
    QByteArray FWatchCode;
    std::array<int, 12> FStatCols{};
    int FRowCount = 1;
    std::vector<QString> FCells; // FRowCount x kColCount, row-major
    std::vector<RaceCard::TSpan> FSpans;
    RaceCard::THeader FHeader;
    bool FFetching = false;
};
