/*
 * Fills the grid of one race's card from the loaded race, the person records and the odds, and
 * answers what a view asks about a cell's text, colour, width and help. ShowDenma starts
 * everything: it fixes which person is watched, loads the race, sizes the rows, and then writes
 * frames, header, odds and runner details. The watched person's kind decides whether the jockey or
 * the trainer block stands first, and headers, cells and help texts follow that choice. Fetching
 * odds or silks goes through the link for the race's kind and is held off while an import or
 * another odds fetch runs.
 */
#include "desk/racecard/ClassRaceCard.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <exception>
#include <stdexcept>

#include "data/ClassConfig.h"
#include "data/ClassErrorLog.h"
#include "data/ClassRace.h"
#include "data/UnitCodeTables.h"
#include "data/UnitGeneral.h"
#include "data/UnitRecord.h"
#include "data/jString.h"
#include "desk/milestones/ClassCongratulations.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"

using namespace RaceCard;

namespace {

const QString kFullBlank = QStringLiteral("　");
const QString kCrLf = QStringLiteral("\r\n");

QString Dec(const QByteArray &bytes) { return Sjis::DecodeLossy(bytes); }

// The header of a statistics column: index 0 name .. 5 place expected value.
QString BlockHeader(int index, bool jockey, bool jra) {
    const QString who = jockey ? QStringLiteral("騎手") : QStringLiteral("調教師");
    switch (index) {
    case 0:
        return who;
    case 1:
        // Central races say the figures run up to last week, local ones up to the day before.
        return (jra ? QStringLiteral("先週まで") : QStringLiteral("前日まで")) + QStringLiteral("の") + who +
               QStringLiteral("成績\r\n本年着回数\r\n通算着回数");
    case 2:
        return who + QStringLiteral("\r\n本年勝率\r\n通算勝率");
    case 3:
        return who + QStringLiteral("\r\n本年複率\r\n通算複率");
    case 4:
        return who + QStringLiteral("\r\n単勝\r\n期待値");
    default:
        return who + QStringLiteral("\r\n複勝\r\n期待値");
    }
}

// Padded to four characters, so 7.5 becomes " 7.5"; whoever reads the text back as a number has to
// trim it.
QString Rate(double value) { return QString::asprintf("%4.1f", value); }

// This year's rate goes above the career rate, the order the header and the help text describe.
QString RatesCell(double thisYear, double career) {
    return QStringLiteral("<body><p align=\"right\"><font size=\"10\">") + Rate(thisYear) + QStringLiteral("%<br>") +
           Rate(career) + QStringLiteral("%</font></p></body>");
}

// A number read from a cell as the card shows it; 0 when it is not one.
double CellNumber(const QString &text, bool *ok) {
    return text.trimmed().toDouble(ok);
}

} // namespace

// ---- Columns and texts --------------------------------------------------------------------

TColumnSpec RaceCard::Column(int col) {
    // Built once on the first call. A width of 0 keeps a column in the grid with its data but out
    // of sight.
    static const TColumnSpec kFixed[16] = {
        {QStringLiteral("枠\r\n番"), 24, TAlign::Right},
        {QStringLiteral("馬\r\n番"), 24, TAlign::Right},
        {QStringLiteral("馬"), 24, TAlign::Centre},
        {QStringLiteral("馬"), 24, TAlign::Centre},
        {QStringLiteral("馬"), 24, TAlign::Centre},
        {QStringLiteral("馬名\r\n（性齢・毛色）"), 152, TAlign::LeftTop},
        {QStringLiteral("\r\n体重\r\n増減"), 0, TAlign::Default},
        {QStringLiteral("斤量"), 36, TAlign::Right},
        {QStringLiteral("服"), 0, TAlign::Default},
        {QStringLiteral("\r\n人\r\n気"), 0, TAlign::Right},
        {QStringLiteral("\r\n着\r\n順"), 20, TAlign::Right},
        {QStringLiteral("タイム"), 0, TAlign::Default},
        {QStringLiteral("単勝\r\nオッズ"), 44, TAlign::Right},
        {QStringLiteral("複勝\r\nオッズ"), 44, TAlign::Right},
        {QStringLiteral("KS\r\nCODE"), 0, TAlign::Default},
        {QStringLiteral("CH\r\nCODE"), 0, TAlign::Default},
    };
    static const int kBlockWidth[6] = {88, 152, 60, 60, 60, 60};
    static const TAlign kBlockAlign[6] = {TAlign::Left, TAlign::Default, TAlign::Right,
                                          TAlign::Right, TAlign::Right, TAlign::Right};
    if (col >= 0 && col < 16)
        return kFixed[col];
    // Two blocks of six columns share one layout: column 23 is (23 - 16) % 6 = 1 and so 152 wide.
    // The header stays empty because it depends on which person the block holds; HeaderText
    // supplies it.
    if (col >= 16 && col < 28)
        return {QString(), kBlockWidth[(col - 16) % 6], kBlockAlign[(col - 16) % 6]};
    switch (col) {
    case 28:
        return {QStringLiteral("馬主"), 0, TAlign::Default};
    case 29:
        return {QStringLiteral("父"), 0, TAlign::Default};
    case 30:
        return {QStringLiteral("母"), 0, TAlign::Default};
    case 31:
        return {QStringLiteral("母父"), 0, TAlign::Default};
    default:
        return {QString(), 0, TAlign::Default};
    }
}

// Cuts to a byte limit without splitting a character. With two-byte characters and a limit of 5,
// the loop stops at 4 bytes.
QByteArray RaceCard::LeftBytes(const QByteArray &text, int maxBytes) {
    qsizetype pos = 0;
    while (pos < text.size()) {
        const int len = JCharLength(text, pos);
        if (pos + len > maxBytes)
            break;
        pos += len;
    }
    return text.left(pos);
}

// Measures the undecoded name in bytes, so five double-byte characters are 10 and still get the
// largest size, and six get 10.
int RaceCard::NameFontSize(const QByteArray &name) {
    if (name.size() <= 10)
        return 11;
    if (name.size() == 12)
        return 10;
    return 8;
}

THeader RaceCard::BuildHeader(const TRace &race) {
    const TRaceInfo &info = race.Info();
    const bool jra = !race.IsLocal();
    THeader h;
    h.jomei = GetJomei(race.CourseCode());
    h.raceNo = QString::number(race.RaceNo());

    // A race without an edition number has 0 here and gets no prefix.
    if (info.Kaiji > 0)
        h.main = QStringLiteral("第") + QString::number(info.Kaiji) + QStringLiteral("回　");
    // Full-width blanks are removed everywhere in the title, not just at its end; trimming then
    // takes the ordinary ones.
    h.main += Dec(info.Hondai).remove(kFullBlank).trimmed();
    const QString grade = GetGradeName(QString::fromLatin1(info.GradeCode).trimmed());
    if (!grade.isEmpty())
        h.main += QStringLiteral("（") + grade + QStringLiteral("）");

    // Skips empty parts together with their separator, so a missing code leaves no double gap.
    const auto add = [&h](const QString &text) {
        if (!text.isEmpty())
            h.sub += text + kFullBlank;
    };
    add(GetKyosoShubetsuName(info.KyosoShubetsuCode));
    add(GetKyosoKigoName(info.KyosoKigoCode));
    // Central races have a condition code to look up, while local ones carry the condition as
    // text. That text is cut while still in bytes, before decoding, so the limit of 36 counts
    // bytes.
    if (jra)
        add(GetJokenName(info.JokenCode));
    else
        add(Dec(LeftBytes(info.JokenName, 36)).remove(kFullBlank).trimmed());
    // Taken before the distance is appended, so it is the index of the distance's first character
    // in sub.
    h.subDistance = h.sub.size();
    h.sub += QString::number(info.Kyori) + QStringLiteral("ｍ");
    const QString track = GetTrackName(info.TrackCode);
    if (!track.isEmpty())
        h.sub += QStringLiteral("（") + track + QStringLiteral("）　");
    h.sub += GetJuryoShubetsuName(JVRecord::ToInt(info.JuryoShubetsuCode));

    h.tenko = info.TenkoName;
    h.baba = info.BabaName;
    // A distance of 200 marks the races that ShowDenmaBasicInfo treats as banei; their track state
    // is followed by a percent sign.
    if (info.Kyori == 200)
        h.baba += QLatin1Char('%');
    return h;
}

// ---- The card -----------------------------------------------------------------------------

TRaceCard::TRaceCard(TRace &race, const TCongratulations *persons, const TConfig &config, TErrorLog &log)
    : FRace(race), FPersons(persons), FConfig(config), FLog(log) {
    // An empty key gives the jockey-first layout and no watched code, so FStatCols is filled
    // before any header is asked for.
    SetWatch(QByteArray());
    Clear();
}

// The raw pointers are kept for later fetches, so the links must stay alive as long as the card
// may use them. Either may be null.
void TRaceCard::SetLinks(TCardLink *jra, TCardLink *nar) {
    FJra = jra;
    FNar = nar;
}

int TRaceCard::Wording() const { return FConfig.ExplainTypeItemIndex; }

bool TRaceCard::IsJRA() const { return !FRace.IsLocal(); }

TCardLink *TRaceCard::Link() const {
    TCardLink *link = IsJRA() ? FJra : FNar;
    // An unavailable link is reported as null, which leaves callers a single test.
    return link && link->Available() ? link : nullptr;
}

bool TRaceCard::AnyImportBusy() const {
    // Both links count, whichever kind of race is shown, as does an odds fetch of the card's own.
    return FFetching || (FJra && FJra->Available() && FJra->IsBusy()) || (FNar && FNar->Available() && FNar->IsBusy());
}

// Bytes 12 and 13 of the key give the person's kind and the next five the code. Anything but the
// two trainer kinds counts as a jockey, including a key too short to hold one.
void TRaceCard::SetWatch(const QByteArray &rowKey) {
    const QByteArray kind = rowKey.mid(12, 2);
    const bool trainer = kind == "CH" || kind == "NC";
    FWatchKind = trainer ? "CH" : "KS";
    FWatchCode = rowKey.mid(14, 5);
    // The watched person's block comes first, next to the horse's own columns.
    const int jockeyFirst = trainer ? kColSecondBlock : kColFirstBlock;
    const int trainerFirst = trainer ? kColFirstBlock : kColSecondBlock;
    for (int i = 0; i < 6; ++i) {
        // Entries 0 to 5 are the jockey's columns and 6 to 11 the trainer's, wherever they stand.
        // FillPersonBlock and HeaderText both rely on this order.
        FStatCols[static_cast<size_t>(i)] = jockeyFirst + i;
        FStatCols[static_cast<size_t>(6 + i)] = trainerFirst + i;
    }
}

void TRaceCard::Clear() {
    // One row remains, the header, so row checks against FRowCount refuse every runner until
    // BuildRows has run.
    FRowCount = 1;
    FCells.assign(kColCount, QString());
    FSpans.clear();
    FHeader = THeader();
}

QString TRaceCard::Cell(int col, int row) const {
    // Reading outside the grid gives an empty text, while SetCell throws for the same position, so
    // a wrong write does not pass unnoticed.
    if (col < 0 || col >= kColCount || row < 0 || row >= FRowCount)
        return QString();
    return FCells[static_cast<size_t>(row) * kColCount + static_cast<size_t>(col)];
}

void TRaceCard::SetCell(int col, int row, const QString &text) {
    if (col < 0 || col >= kColCount || row < 0 || row >= FRowCount)
        throw std::out_of_range("race card cell outside the grid");
    FCells[static_cast<size_t>(row) * kColCount + static_cast<size_t>(col)] = text;
}

QString TRaceCard::HeaderText(int col) const {
    // The statistics columns are searched first, since Column has no header for them. An entry's
    // index gives the person (below 6 the jockey) and the place in the block.
    for (int i = 0; i < 12; ++i) {
        if (FStatCols[static_cast<size_t>(i)] == col)
            return BlockHeader(i % 6, i < 6, IsJRA());
    }
    return Column(col).header;
}

bool TRaceCard::SilksVisible() const { return FConfig.DenmaFukuImageVisible; }

int TRaceCard::ColumnWidth(int col) const {
    // The silks column is 0 wide in the fixed table and gets its width from the setting alone.
    if (col == kColSilks && SilksVisible())
        return kDefaultColWidth;
    return Column(col).width;
}

TAlign TRaceCard::Alignment(int col) const { return Column(col).align; }

QString TRaceCard::ShownHint() const {
    return QStringLiteral("出馬表の各項目をクリックすると説明が表示") + GetGobiSaremasu(Wording());
}

bool TRaceCard::IsScratched(int row) const {
    // Rows are checked against the grid, so after a failed load, with the header row alone, the
    // emptied race is not asked for a member.
    if (row < 1 || row >= FRowCount)
        return false;
    return FRace.Member(row).IjoKubun != 0;
}

RaceCard::TMessage TRaceCard::ShowDenma(const QByteArray &rowKey) {
    SetWatch(rowKey);
    // The key supplies only the course (bytes 8 and 9) and the race number (10 and 11); the date
    // is always today's.
    FRace.SetRace(Clock::Today(), QString::fromLatin1(rowKey.mid(8, 2)), static_cast<quint8>(rowKey.mid(10, 2).toInt()));
    Clear();

    // A failed load shows nothing of the previous race (nor of this one).
    if (FRace.LoadRaceInfoFromText() != 0) {
        FRace.Clear();
        return {TMessageKind::Warning, QStringLiteral("出馬表を表示できません。レース詳細の読込失敗")};
    }
    if (FRace.LoadSEFromText() != 0) {
        FRace.Clear();
        return {TMessageKind::Warning, QStringLiteral("出馬表を表示できません。馬毎レース情報の読込失敗")};
    }
    FRace.LoadSokuhoRaceData();
    // Needs the runner count, so it follows the runner records. It also replaces all cells, so
    // every other cell writer has to run after it.
    BuildRows();
    try {
        FRace.LoadSokuhoUmaData();
    } catch (const std::exception &e) {
        // A malformed quick-data line: the race is shown as its runner records have it.
        FLog.WriteErrorNoDialog(-999, QStringLiteral("出馬表 - 速報馬毎データ読込"), QString::fromUtf8(e.what()),
                                QString());
        FRace.LoadSEFromText();
    }
    // Waits for the quick data or its fallback, so that frames and scratchings come from the final
    // runner records.
    BuildFrames();
    // Written here as well as in ShowDenmaOdds, because that one is skipped when no odds load.
    for (int row = 1; row < FRowCount; ++row) {
        if (IsScratched(row))
            SetCell(kColWinOdds, row, GetIjoKubunName(FRace.Member(row).IjoKubun));
    }
    FHeader = BuildHeader(FRace);
    const int loaded = IsJRA() ? FRace.LoadJRAOdds() : FRace.LoadNAROdds();
    if (loaded == 0)
        ShowDenmaOdds();
    // Comes after the odds are loaded, since the expected values are computed from them.
    ShowDenmaBasicInfo();
    return {};
}

void TRaceCard::BuildRows() {
    // Row 0 is the header and row r is horse r, hence one row more than runners. The cap keeps the
    // grid within the race's limit.
    const int n = std::min(FRace.RunnerCount(), static_cast<int>(TRace::kMaxRunners));
    FRowCount = n + 1;
    FCells.assign(static_cast<size_t>(FRowCount) * kColCount, QString());
    for (int row = 1; row < FRowCount; ++row)
        SetCell(1, row, QStringLiteral("<body><p align=\"right\"><font size =\"12\">") + QString::number(row) +
                            QStringLiteral("</p></font></body>"));
}

void TRaceCard::BuildFrames() {
    FSpans.clear();
    int previous = -1;
    for (int row = 1; row < FRowCount; ++row) {
        // Writes the number only where a new frame begins. Frames 1, 1, 2 give cells in rows 1 and
        // 3 and the span {1, 2}.
        const int frame = FRace.Member(row).Wakuban;
        if (frame == previous)
            continue;
        previous = frame;
        SetCell(0, row, QString::number(frame));
        // A number outside 1 to 8 is still shown but gets no span, and WakuCount is not asked for
        // it.
        if (frame < 1 || frame > 8)
            continue;
        // Never past the frame's own rows (so never past the last row, and never over
        // another frame's cell), whatever the per-frame counts say.
        int run = 1;
        while (row + run < FRowCount && FRace.Member(row + run).Wakuban == frame)
            ++run;
        // The smaller value wins: a count of 3 with only two adjacent rows spans 2. A single row
        // needs no span.
        const int rows = std::min<int>(FRace.WakuCount(frame), run);
        if (rows > 1)
            FSpans.push_back({row, rows});
    }
}

void TRaceCard::FillPersonBlock(int row, bool jockey, int code, double winOdds, double placeOdds) {
    // Padded to five digits, 123 becoming "00123". CellColour compares this cell with the watched
    // code from the key, so both need the same form.
    const QByteArray codeText = QString::asprintf("%.5d", code).toLatin1();
    SetCell(jockey ? kColJockeyCode : kColTrainerCode, row, QString::fromLatin1(codeText));
    TPersonRecord p;
    // Without person records the block is still written, from a default record.
    if (FPersons)
        p = FPersons->GetPersonRecord(jockey ? "KS" : "CH", codeText);
    const int base = jockey ? 0 : 6;
    const auto col = [this, base](int i) { return FStatCols[static_cast<size_t>(base + i)]; };
    // The font size comes from the undecoded bytes. The name is escaped because the cell is
    // rendered as HTML.
    SetCell(col(0), row,
            QStringLiteral("<body><p align=\"left\"; valign=\"middle\";><font size=\"") +
                QString::number(NameFontSize(p.FullName)) + QStringLiteral("\">") + Dec(p.FullName).toHtmlEscaped() +
                QStringLiteral("</font></p></body>"));
    SetCell(col(1), row,
            QStringLiteral("<body><span align=\"right\"><font size=\"9\">") + p.LineThisYear + QStringLiteral("<br>") +
                p.LineCareer + QStringLiteral("</font></span></body>"));
    SetCell(col(2), row, RatesCell(p.WinRateThisYear, p.WinRateCareer));
    SetCell(col(3), row, RatesCell(p.PlaceRateThisYear, p.PlaceRateCareer));
    // Both expected values use the career rates, not this year's. Without any odds the two cells
    // are left untouched.
    if (FRace.HasOdds()) {
        // No expected value without odds to compute it from (scratched, not sold).
        SetCell(col(4), row, winOdds > 0 ? FloatToStrTrunc(1, CalcKitaichi(winOdds, p.WinRateCareer)) : QString());
        SetCell(col(5), row,
                placeOdds > 0 ? FloatToStrTrunc(1, CalcKitaichi(placeOdds, p.PlaceRateCareer)) : QString());
    }
    // The same rates again without markup, so that they can be read back as numbers: four cells
    // for the jockey, then four for the trainer.
    const int rates = kColRates + (jockey ? 0 : 4);
    SetCell(rates, row, Rate(p.WinRateThisYear));
    SetCell(rates + 1, row, Rate(p.WinRateCareer));
    SetCell(rates + 2, row, Rate(p.PlaceRateThisYear));
    SetCell(rates + 3, row, Rate(p.PlaceRateCareer));
}

void TRaceCard::ShowDenmaBasicInfo() {
    try {
        const bool banei = FRace.Info().Kyori == 200;
        const TRaceOdds &odds = FRace.Odds();
        for (int row = 1; row < FRowCount; ++row) {
            const TMemberInfo &m = FRace.Member(row);
            SetCell(5, row,
                    QStringLiteral("<body><B><font size=\"12\">") + Dec(m.Bamei).toHtmlEscaped() +
                        QStringLiteral("</B></font><BR><font face=\"ＭＳ ゴシック\" size=\"9\">（") + m.SeibetsuName +
                        QString::asprintf("%2d", m.Barei) + QStringLiteral("歳・") + m.KeiroName +
                        QStringLiteral("）</font></body>"));
            QString futan;
            // A weight of 0 means none is known and leaves the cell blank. Banei weights are shown
            // without a decimal.
            if (m.Futan != 0.0)
                futan = banei ? QString::asprintf("%.0f", m.Futan) : QString::asprintf("%.1f", m.Futan);
            SetCell(7, row, futan);
            SetCell(9, row, m.Ninki ? QString::asprintf("%2d", m.Ninki) : QString());
            SetCell(10, row, m.KakuteiJuni ? QString::asprintf("%2d", m.KakuteiJuni) : QString());
            SetCell(11, row, m.Time > 0 ? GetTimeText(m.Time) : QString());

            double win = 0, place = 0;
            // A scratched runner keeps 0 for both odds, which FillPersonBlock turns into blank
            // expected values.
            if (m.IjoKubun == 0) {
                const qint32 w = odds.Win(row);
                const qint32 p = odds.Place(row).Value;
                // Odds are stored in tenths, so 35 means 3.5. Values from the no-odds mark upwards
                // are codes rather than prices and would give absurd expected values.
                if (w > 0 && w < TRaceOdds::NoOddsValue(1))
                    win = w / 10.0;
                if (p > 0 && p < TRaceOdds::NoOddsValue(2))
                    place = p / 10.0;
            }
            FillPersonBlock(row, true, m.KishuCode, win, place);
            FillPersonBlock(row, false, m.ChokyoshiCode, win, place);
        }
    } catch (const std::exception &e) {
        // Rows written before the failure keep their new contents.
        FLog.WriteError(-999, QStringLiteral("出馬表 - 出馬表グリッド基本情報表示"), QString::fromUtf8(e.what()), QString());
    }
}

void TRaceCard::ShowDenmaOdds() {
    try {
        const TRaceOdds &odds = FRace.Odds();
        const QString colour = QStringLiteral("#000000");
        for (int row = 1; row < FRowCount; ++row) {
            const TMemberInfo &m = FRace.Member(row);
            // The reason for the scratching takes the place of the win odds, and the place odds
            // cell is left alone.
            if (m.IjoKubun != 0) {
                SetCell(kColWinOdds, row, GetIjoKubunName(m.IjoKubun));
                continue;
            }
            const double win = odds.Win(row) / 10.0;
            const QString winText = win == 0.0 ? QString() : QString::asprintf("%5.1f", win);
            SetCell(kColWinOdds, row,
                    QStringLiteral("<body><p align=\"right\" valign=\"middle\" ><font size=\"10\" color=\"") + colour +
                        QStringLiteral("\">") + winText + QStringLiteral("</font></p></body>"));
            QString low, high;
            // Place odds are shown only beside win odds; otherwise both lines are blank. The lower
            // bound goes on top.
            if (win != 0.0) {
                low = QString::asprintf("%4.1f", odds.Place(row).Low / 10.0);
                high = QString::asprintf("%4.1f", odds.Place(row).High / 10.0);
            }
            SetCell(kColPlaceOdds, row,
                    QStringLiteral("<body><p align=\"right\"><font size=\"10\" color=\"") + colour + QStringLiteral("\">") +
                        low + QStringLiteral("<br>") + high + QStringLiteral("</font></p></body>"));
        }
    } catch (const std::exception &e) {
        FLog.WriteError(-999, QStringLiteral("出馬表 - 出馬表グリッドオッズ情報表示"), QString::fromUtf8(e.what()), QString());
    }
}

// The tests run in sequence and later ones overwrite earlier ones, so a finish in the first three
// covers the watched person's background in column 10.
RaceCard::TCellColour TRaceCard::CellColour(int col, int row) const {
    TCellColour c;
    if (row < 1 || row >= FRowCount)
        return c;
    // The watched person's rows; the code of the list of all races ("00000") marks none.
    if (col >= 5 && col <= 21 && !FWatchCode.isEmpty() && FWatchCode != "00000") {
        // Compares with the hidden code column of the watched kind, so every runner of that jockey
        // or trainer is marked across the row.
        const int codeCol = FWatchKind == "CH" ? kColTrainerCode : kColJockeyCode;
        if (Cell(codeCol, row).toLatin1() == FWatchCode)
            c.background = kSkyBlue;
    }
    if (col == 0) {
        bool ok = false;
        const int frame = Cell(0, row).toInt(&ok);
        // Only a frame's first row holds a number; in the others the text is empty, the conversion
        // fails and the colours stay at their defaults.
        if (ok && frame >= 1 && frame <= 8) {
            c.background = FConfig.GetWakuColor(frame);
            c.font = FConfig.GetWakuFontColor(frame);
        }
    }
    if (col == 10) {
        // The cell is padded to two characters, hence the trim. A blank finish reads as 0 and
        // matches none of the three.
        const int finish = Cell(10, row).trimmed().toInt();
        if (finish == 1)
            c.background = kRed;
        else if (finish == 2)
            c.background = kYellow;
        else if (finish == 3)
            c.background = kFuchsia;
    }
    // The expected value columns of both blocks. The higher limit is tested first: 620 turns red,
    // 120 fuchsia, and a blank cell fails the conversion.
    if (col == 20 || col == 21 || col == 26 || col == 27) {
        bool ok = false;
        const double value = CellNumber(Cell(col, row), &ok);
        if (ok && value >= 500)
            c.font = kRed;
        else if (ok && value >= 100)
            c.font = kFuchsia;
    }
    return c;
}

std::optional<QString> TRaceCard::HelpText(int col) const {
    const int w = Wording();
    // Whose block a statistics column belongs to.
    const auto personSentence = [this, col] {
        // True when the column lies in the first block and a jockey is watched, or in the second
        // and a trainer is. With a trainer watched, column 18 therefore speaks of the trainer.
        const bool jockey = (col < kColSecondBlock) == (FWatchKind == "KS");
        return jockey ? QStringLiteral("\r\n騎手の着回数から求めているので競走馬の能力とは関係")
                      : QStringLiteral("\r\n調教師の着回数から求めているので競走馬の能力とは関係");
    };
    switch (col) {
    case 10:
    case 11:
        return QStringLiteral("詳しいレース結果は、主催者等のホームページでご確認") + GetGobiKudasai(w);
    case 12:
        return QStringLiteral("単勝オッズは「最新オッズを取得する」ボタンを押すと表示") + GetGobiSaremasu(w);
    case 13:
        return QStringLiteral("複勝オッズは「最新オッズを取得する」ボタンを押すと表示") + GetGobiSaremasu(w) +
               QStringLiteral("\r\n上段が最低オッズ、下段が最高オッズ") + GetGobiDesu(w);
    case 17:
    case 23:
        return QStringLiteral("着回数は上段が本年、下段が通算の値で、左から１着、２着、３着、４着以下の回数") +
               GetGobiDesu(w) + QStringLiteral("本日の結果は含まれて") + GetGobiImasen(w);
    case 18:
    case 24:
        return QStringLiteral("勝率は上段が本年、下段が通算の値") + GetGobiDesu(w) + personSentence() +
               GetGobiArimasen(w);
    case 19:
    case 25:
        return QStringLiteral("複率（３着内率）は上段が本年、下段が通算の値") + GetGobiDesu(w) + personSentence() +
               GetGobiArimasen(w);
    case 20:
    case 26:
        return QStringLiteral("単勝期待値は通算の勝率と単勝オッズから計算して") + GetGobiImasu(w);
    case 21:
    case 27:
        return QStringLiteral("複勝期待値は通算の複率と最低複勝オッズから計算して") + GetGobiImasu(w);
    default:
        // No value, as opposed to an empty text, tells the caller that the column has no
        // explanation.
        return std::nullopt;
    }
}

QByteArray TRaceCard::SilksColour(int row) const {
    if (row < 1 || row >= FRowCount)
        return QByteArray();
    // The row check keeps the header and rows past the last runner away from Member.
    return FRace.Member(row).Fukushoku;
}

QString TRaceCard::SilksPath(int row) const {
    const QByteArray colour = SilksColour(row);
    if (colour.isEmpty())
        return QString();
    return AppPaths::Path(QStringLiteral("FukuImage/") + GetFukuFileName(colour));
}

bool TRaceCard::FetchSilks(int row) {
    const QString path = SilksPath(row);
    if (path.isEmpty())
        return false;
    // An image already on disk needs no link, so this test comes before the one for a running
    // import.
    if (QFileInfo::exists(path))
        return true;
    TCardLink *link = Link();
    if (!link || AnyImportBusy())
        return false;
    link->GetFukuImage(SilksColour(row));
    // Success is judged by the file being there afterwards, not by anything the link reports.
    return QFileInfo::exists(path);
}

RaceCard::TMessage TRaceCard::GetLatestOdds() {
    // Another fetch or an import runs: the click does nothing.
    if (AnyImportBusy())
        return {};
    const bool jra = IsJRA();
    const int w = Wording();
    // The setting and the link must both be there. Either one missing gives the same message, with
    // the wording for the race's kind.
    const bool installed = jra ? FConfig.JVLinkInstalled : FConfig.NVLinkInstalled;
    TCardLink *link = Link();
    if (!installed || !link)
        return {TMessageKind::Warning,
                (jra ? QStringLiteral("JV-Linkがインストールされて") : QStringLiteral("UmaConnがインストールされて")) +
                    GetGobiImasen(w)};
    FLog.Trace(QStringLiteral("ハナレイ"), QStringLiteral("「オッズ取得」ボタン"));
    // Kinds 4 and 5 are final odds, as the message tells the user, so asking again is pointless.
    const QString kind = FRace.OddsKind();
    if (kind == QLatin1String("4") || kind == QLatin1String("5"))
        return {TMessageKind::Information, QStringLiteral("すでに確定オッズを表示中") + GetGobiDesu(w)};

    // Set for the whole request so that AnyImportBusy turns away a second click or a silks fetch.
    // The guard clears it on every way out, exceptions included.
    FFetching = true;
    const auto done = qScopeGuard([this] { FFetching = false; });
    TMessage message;
    try {
        const int r = link->RequestSokuhoOdds(FRace.CourseCode(), FRace.RaceNo(), FRace.RaceDate());
        if (r == 0) {
            // The request itself returns only a status; the odds are then loaded into the race by
            // the same call ShowDenma uses.
            const int loaded = jra ? FRace.LoadJRAOdds() : FRace.LoadNAROdds();
            if (loaded == 0)
                ShowDenmaOdds();
            else
                // The fetch worked but its odds could not be read back: said, not silent.
                message = {TMessageKind::Warning,
                           (jra ? QStringLiteral("中央オッズデータを読み込めませんでした")
                                : QStringLiteral("地方オッズデータを読み込めませんでした")) +
                               QStringLiteral("\r\n\r\n内容 = ") + link->ErrorText(loaded)};
        } else {
            message = {TMessageKind::Warning,
                       (jra ? QStringLiteral("中央オッズデータを取得できませんでした")
                            : QStringLiteral("地方オッズデータを取得できませんでした")) +
                           QStringLiteral("\r\n\r\n内容 = ") + link->ErrorText(r)};
        }
    } catch (const std::exception &e) {
        // An exception is reported through the log, and the returned message stays empty.
        FLog.WriteError(-999, jra ? QStringLiteral("出馬表 - 中央オッズ取得") : QStringLiteral("出馬表 - 地方オッズ取得"),
                        QString::fromUtf8(e.what()), QString());
    }
    // Recomputes the expected values from whatever odds the race now holds, and runs after a
    // failed fetch too.
    ShowDenmaBasicInfo();
    return message;
}
