/*
 * Fills one race from fixed-position records and quick-data files, and answers for its odds and
 * combinations. SetRace comes first, then LoadRaceInfoFromText, because the runner count, data
 * kind, post time and track code it stores steer the later steps. LoadSEFromText adds the runners,
 * and the two LoadSokuho... methods lay late changes over both unless results are already present.
 * Odds files are parsed into odds_, and MakeKaimeList passes the runners' marks to kaime_. Most
 * loaders turn exceptions into negative codes and an error entry, but LoadSokuhoUmaData lets them
 * through. Positions in records and lines count from 1, while at() counts from 0.
 */
#include "data/ClassRace.h"

#include "data/ClassErrorLog.h"
#include "data/ClassRaceTextFile.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "data/UnitCodeTables.h"
#include "data/UnitGeneral.h"
#include "data/UnitRecord.h"
#include "data/jString.h"
#include "platform/AppPaths.h"
#include "platform/Sjis.h"

#include <QFile>
#include <QLocale>
#include <cfenv>
#include <stdexcept>
#include <string>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A number of a quick-data line: the field must be a whole number.
int StrictInt(const QByteArray &line, int pos, int len) {
    // The length test rejects a field that comes back shorter than asked, which would otherwise
    // pass as a smaller number.
    const QByteArray text = JVRecord::Field(line, pos, len);
    bool ok = false;
    const int value = text.size() == len ? text.toInt(&ok, 10) : 0;
    if (!ok)
        throw std::invalid_argument("not a number at " + std::to_string(pos) + ": \"" +
                                    text.toStdString() + "\"");
    return value;
}

// Hexadecimal digits (ban'ei moisture and heavy-breed weights): all must be digits.
int StrictHex(const QByteArray &line, int pos, int len) {
    // Each character is tested because toInt in base 16 would also take a sign or a "0x" prefix.
    // "19" gives 25, which MoistureText shows as "2.5".
    const QByteArray text = JVRecord::Field(line, pos, len);
    bool ok = text.size() == len;
    for (char c : text)
        ok = ok && std::isxdigit(static_cast<unsigned char>(c));
    if (!ok)
        throw std::invalid_argument("not hexadecimal at " + std::to_string(pos) + ": \"" +
                                    text.toStdString() + "\"");
    return text.toInt(nullptr, 16);
}

// Ban'ei going: the moisture value ×10 in hexadecimal, shown with one decimal; 0 shows
// the full-width blank.
QString MoistureText(int tenths) {
    if (tenths == 0)
        return QStringLiteral("　");
    return QLocale::c().toString(tenths / 10.0, 'f', 1);
}

// A digit of the data kind at or above min ("3": results present).
bool KindAtLeast(char kind, char min) { return kind >= min && kind <= '9'; }

// The lines of a quick-data file, each without CR LF; empty when the file is missing.
QList<QByteArray> ReadLines(const QString &path) {
    QFile file(path);
    // A missing file is normal, since no change may have been announced; a file that exists but
    // cannot be opened throws.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + path.toStdString());
    QList<QByteArray> lines = file.readAll().split('\n');
    // The final line feed leaves an empty last part: "A\r\nB\r\n" splits into "A\r", "B\r" and "".
    // An empty file gives one empty part and so ends as no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

// 7 gives "07". A number of three digits is not cut, so callers must keep to 99 or less for keys
// to stay aligned.
QByteArray TwoDigits(int n) { return QByteArray::number(n).rightJustified(2, '0'); }

} // namespace

TRace::TRace(TRecordStore *store) : store_(store) {
    Clear();
    // Floating-point exceptions stay masked for the whole program: a division by zero
    // gives an infinity, never a trap.
    std::feclearexcept(FE_ALL_EXCEPT);
#ifdef __GLIBC__
    // Clearing the flags above does not change which exceptions trap. This call does, but it is a
    // glibc extension, hence the guard.
    fedisableexcept(FE_ALL_EXCEPT);
#endif
}

void TRace::Clear() {
    date_ = QDate();
    course_.clear();
    raceNo_ = 0;
    info_ = TRaceInfo();
    // Slot 0 is emptied with the rest but stands for no horse; numbers index the array directly
    // from 1.
    members_.fill(TMemberInfo());
    wakuCount_.fill(0);
    odds_.Clear();
}

void TRace::SetRace(const QDate &date, const QString &course, quint8 raceNo) {
    // Must come before the assignments, because it empties the key as well.
    Clear();
    date_ = date;
    course_ = course;
    raceNo_ = raceNo;
}

// "05" is 5 and so a JRA course; "44" is local.
bool TRace::IsLocal() const { return JVRecord::ToInt(course_.toLatin1()) > 10; }

TMemberInfo &TRace::Member(int horse) {
    // Slot 0 exists in the array, so the lower bound has to be tested here as well as the upper
    // one.
    if (horse < 1 || horse > kMaxRunners)
        throw std::out_of_range("horse number " + std::to_string(horse) + " outside 1..24");
    return members_[horse];
}

// Casting const away is harmless because the other overload only checks the range and returns a
// reference.
const TMemberInfo &TRace::Member(int horse) const { return const_cast<TRace *>(this)->Member(horse); }

quint8 TRace::WakuCount(int frame) const {
    if (frame < 1 || frame > 8)
        throw std::out_of_range("frame " + std::to_string(frame) + " outside 1..8");
    return wakuCount_[frame];
}

QString TRace::ErrorDetail() const {
    return RaceErrorDetail(date_, course_, raceNo_);
}

bool TRace::ResultsExist() const {
    // Local races need a higher kind: '4' means results on course "05" but not on "44". The blank
    // kind of a race not yet loaded is below both limits.
    return KindAtLeast(info_.DataKubun, IsLocal() ? '7' : '3');
}

int TRace::LoadRaceInfoFromText() {
    // Date, course and race make a 12-character key: race 7 on course "44" on 2 May 2024 is
    // "202405024407".
    const QByteArray key = date_.toString(QStringLiteral("yyyyMMdd")).toLatin1() + course_.toLatin1() +
                           TwoDigits(raceNo_);
    try {
        if (!store_)
            throw std::logic_error("no record store");
        const QByteArray rec = store_->RA().Get(key);
        if (rec.isEmpty()) {
            if (ErrorLog)
                ErrorLog->Trace(QStringLiteral("LoadRaceInfoFromText"),
                                QStringLiteral("レース詳細　該当レコード無し:") + QString::fromLatin1(key));
            return -902;
        }
        using namespace JVRecord;
        // Filled aside and copied at the end, so an exception halfway leaves info_ as it was.
        TRaceInfo info;
        info.DataKubun = DataKind(rec);
        info.TorokuTosu = static_cast<quint8>(FieldInt(rec, 882, 2));
        info.HassoJikoku = Field(rec, 874, 4);
        info.TrackCode = static_cast<quint8>(FieldInt(rec, 706, 2));
        info.Kyori = FieldInt(rec, 698, 4);
        info.GradeCode = Field(rec, 615, 1);
        info.KyosoKigoCode = Field(rec, 619, 3);
        info.JokenCode = FieldInt(rec, 635, 3);
        info.JokenName = Field(rec, 638, 60);
        info.KyosoShubetsuCode = Field(rec, 617, 2);
        info.Hondai = Field(rec, 33, 60);
        info.Kaiji = FieldInt(rec, 612, 3);
        info.TenkoName = GetTenkoName(FieldInt(rec, 888, 1));
        // The same two bytes have two meanings: at 200 metres they are one hexadecimal moisture
        // value, otherwise two separate one-digit going codes, of which the track code selects
        // one.
        if (info.Kyori == 200) {
            info.BabaName = MoistureText(FieldHex(rec, 889, 2));
        } else {
            info.BabaName = GetBabaName(
                SelectByShibaDirt(info.TrackCode, FieldInt(rec, 889, 1), FieldInt(rec, 890, 1)));
        }
        info.JuryoShubetsuCode = Field(rec, 622, 1);
        info_ = info;
        return 0;
    } catch (const std::exception &e) {
        if (ErrorLog)
            ErrorLog->WriteError(-999, QStringLiteral("ClassRace - レース詳細読込"), QString::fromUtf8(e.what()),
                                 ErrorDetail());
        return -999;
    }
}

int TRace::LoadSEFromText() {
    const QByteArray raceKey = date_.toString(QStringLiteral("yyyyMMdd")).toLatin1() + course_.toLatin1() +
                               TwoDigits(raceNo_);
    try {
        if (!store_)
            throw std::logic_error("no record store");
        // Taken from the race details, so those must be loaded first. A count of 0 searches
        // nothing and returns 0 with no runners.
        const int count = info_.TorokuTosu;
        if (count > kMaxRunners)
            throw std::out_of_range("runner count " + std::to_string(count) + " above 24");
        TRecordFile &se = store_->SE();
        // Runners of a race lie one after another in horse-number order: one search for
        // the first, then the records that follow it.
        const qint64 first = count > 0 ? se.Find(raceKey + "01") : -1;
        for (int h = 1; h <= count; ++h) {
            const QByteArray key = raceKey + TwoDigits(h);
            const QByteArray rec = first < 0 ? QByteArray() : se.At(first + h - 1);
            // Comparing the key catches gaps as well as the end of the file. If horse 3 has no
            // record, the third position holds horse 4, the keys differ and the load stops with
            // -902.
            if (rec.isEmpty() || JVRecord::RunnerKey(rec) != key) {
                if (ErrorLog)
                    ErrorLog->Trace(QStringLiteral("LoadSEFromText"),
                                    QStringLiteral("馬毎レース情報　該当レコード無し:") + QString::fromLatin1(key));
                return -902;
            }
            using namespace JVRecord;
            TMemberInfo &m = Member(FieldInt(rec, 29, 2));
            m.Wakuban = static_cast<quint8>(FieldInt(rec, 28, 1));
            m.Bamei = JTrim(Field(rec, 41, 36));
            m.SeibetsuName = GetSeibetsuName(FieldInt(rec, 79, 1));
            m.KeiroName = GetKeiroName(Field(rec, 81, 2));
            // Four bytes or more in Shift-JIS means at least two full-width characters, and the
            // last is dropped: "栗毛" becomes "栗". A name of one character stays whole.
            if (Sjis::EncodeLossy(m.KeiroName).size() >= 4)
                m.KeiroName.chop(1);
            m.Barei = static_cast<quint16>(FieldInt(rec, 83, 2));
            m.ChokyoshiCode = FieldInt(rec, 86, 5);
            m.KishuCode = FieldInt(rec, 297, 5);
            m.Fukushoku = JTrim(Field(rec, 169, 60));
            const char breed = rec.at(79);
            if (breed >= 'A' && breed <= 'I')
                m.Futan = FieldHex(rec, 289, 3);
            else
                m.Futan = FieldInt(rec, 289, 3) / 10.0;
            const int ijo = FieldInt(rec, 332, 1);
            // Codes outside 1 to 3 count as a normal runner.
            m.IjoKubun = ijo >= 1 && ijo <= 3 ? static_cast<quint8>(ijo) : 0;
            // The limit here is '3' for every course, unlike ResultsExist, because it judges the
            // runner's own record.
            if (KindAtLeast(DataKind(rec), '3')) {
                m.KakuteiJuni = static_cast<quint8>(FieldInt(rec, 335, 2));
                m.Time = FieldInt(rec, 339, 4);
                m.Ninki = static_cast<quint8>(FieldInt(rec, 364, 2));
            } else {
                m.KakuteiJuni = 0;
            }
        }
        // Counts once all frames are known. A frame of 9 throws inside this try and so ends as
        // -900.
        CalcHeikinTekichuRitsu();
        return 0;
    } catch (const std::exception &e) {
        if (ErrorLog)
            ErrorLog->WriteError(-999, QStringLiteral("RaceClass - 出馬表情報読込"), QString::fromUtf8(e.what()),
                                 ErrorDetail());
        return -900;
    }
}

void TRace::CalcHeikinTekichuRitsu() {
    // Starts from zero so that repeated calls do not add up.
    wakuCount_.fill(0);
    // The two-digit count in the record can go up to 99, while the array ends at 24.
    const int count = std::min<int>(info_.TorokuTosu, kMaxRunners);
    for (int h = 1; h <= count; ++h) {
        const int frame = members_[h].Wakuban;
        // Frame 0 means that no frame is drawn yet; the horse is left out of the counts.
        if (frame == 0)
            continue;
        // wakuCount_ has slots 0 to 8, so a higher frame would write past its end.
        if (frame > 8)
            throw std::out_of_range("frame " + std::to_string(frame) + " of horse " + std::to_string(h));
        ++wakuCount_[frame];
    }
}

QString TRace::SokuhoPath(const QString &fileName) const {
    return AppPaths::Path(QStringLiteral("Sokuho/") + date_.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('/') +
                          fileName);
}

int TRace::LoadSokuhoRaceData() {
    // Once results are present the stored record is kept, and older announcements must not
    // overwrite it.
    if (ResultsExist())
        return 0;
    try {
        const QList<QByteArray> lines = ReadLines(SokuhoPath(QStringLiteral("WE") + course_ + QStringLiteral(".dat")));
        const bool banei = IsBanei(course_);
        for (const QByteArray &line : lines) {
            // A change announced after the post time does not concern this race.
            if (JVRecord::Field(line, 30, 4) > info_.HassoJikoku)
                continue;
            // A line too short to hold the kind gets a blank and changes nothing.
            const char kind = line.size() >= 34 ? line.at(33) : ' ';
            // Kind '1' changes weather and going, '2' the weather only and '3' the going only.
            // Values go straight into info_, so lines read before a malformed one keep their
            // effect.
            if (kind == '1' || kind == '2')
                info_.TenkoName = GetTenkoName(StrictInt(line, 35, 1));
            if (kind == '1' || kind == '3') {
                if (banei)
                    info_.BabaName = MoistureText(StrictHex(line, 36, 2));
                else
                    info_.BabaName = GetBabaName(
                        SelectByShibaDirt(info_.TrackCode, StrictInt(line, 36, 1), StrictInt(line, 37, 1)));
            }
        }
        return 0;
    } catch (const std::exception &e) {
        if (ErrorLog)
            ErrorLog->WriteError(-999, QStringLiteral("RACEクラス - 速報レースデータ読込み"),
                                 QString::fromUtf8(e.what()), QString());
        return -999;
    }
}

int TRace::LoadSokuhoUmaData() {
    if (ResultsExist())
        return 0;
    // Race 7 on course "44" gives "4407.dat", used for both "AV4407.dat" and "JC4407.dat".
    const QString raceFile = course_ + QString::fromLatin1(TwoDigits(raceNo_)) + QStringLiteral(".dat");
    const QList<QByteArray> scratches = ReadLines(SokuhoPath(QStringLiteral("AV") + raceFile));
    // The line's data kind, position 3, becomes the runner's status directly, without the 1 to 3
    // check that LoadSEFromText makes.
    for (const QByteArray &line : scratches)
        Member(StrictInt(line, 36, 2)).IjoKubun = static_cast<quint8>(StrictInt(line, 3, 1));
    if (!scratches.isEmpty())
        CalcHeikinTekichuRitsu();

    const bool banei = IsBanei(course_);
    for (const QByteArray &line : ReadLines(SokuhoPath(QStringLiteral("JC") + raceFile))) {
        // A jockey change replaces the weight as well, since the new jockey may carry a different
        // one. With several lines for one horse, the last holds.
        TMemberInfo &m = Member(StrictInt(line, 36, 2));
        m.KishuCode = StrictInt(line, 77, 5);
        m.Futan = banei ? StrictHex(line, 74, 3) : StrictInt(line, 74, 3) / 10.0;
    }
    return 0;
}

void TRace::ClearMarks() {
    const int count = std::min<int>(info_.TorokuTosu, kMaxRunners);
    for (int h = 1; h <= count; ++h)
        members_[h].Marks.fill(0);
}

QString TRace::OddsPath(TOddsService service, int file) const {
    // The folder the writers use: the record store's, the settings' when there is none.
    return RaceTextFilePath(store_ ? store_->DbDir() : RaceDbDir(), service == TOddsService::NAR,
                            QStringLiteral("O%1.DAT").arg(file));
}

int TRace::ReadO1Odds(int selector, TOddsService service) {
    // The course goes in as a number, "05" as 5; the error text goes along so that a reader can
    // name the race in its log entry.
    TRaceOdds::Target target{JVRecord::ToInt(course_.toLatin1()), raceNo_, ErrorDetail()};
    return odds_.ReadO1Odds(selector, OddsPath(service, 1), target);
}

int TRace::ReadOddsFile(int file, TOddsService service) {
    TRaceOdds::Target target{JVRecord::ToInt(course_.toLatin1()), raceNo_, ErrorDetail()};
    return odds_.ReadOddsFile(file, OddsPath(service, file), target);
}

int TRace::ReadO2Odds(TOddsService service) { return ReadOddsFile(2, service); }
int TRace::ReadO3Odds(TOddsService service) { return ReadOddsFile(3, service); }
int TRace::ReadO4Odds(TOddsService service) { return ReadOddsFile(4, service); }
int TRace::ReadO5Odds(TOddsService service) { return ReadOddsFile(5, service); }
int TRace::ReadO6Odds(TOddsService service) { return ReadOddsFile(6, service); }

int TRace::LoadJRAOdds() {
    if (ReadO1Odds(0, TOddsService::JRA) != 0)
        return -900;
    // HasOdds looks at the O1 table alone, so it can only be asked after O1 has been read.
    if (!HasOdds())
        return -902;
    for (int file = 2; file <= 6; ++file) {
        // A failure stops the loop; nothing here undoes the files already read.
        if (ReadOddsFile(file, TOddsService::JRA) != 0)
            return -900;
    }
    return 0;
}

int TRace::LoadNAROdds() {
    if (ReadO1Odds(0, TOddsService::NAR) != 0)
        return -900;
    return HasOdds() ? 0 : -902;
}

bool TRace::GetOdds(int code, int a, int b, int c, double &odds, QString &text) const {
    try {
        // Codes 3 to 5 and 7 ignore order, so 7 and 3 must reach the same cell as 3 and 7. The
        // other codes keep the order given. The parameters are copies, so the caller's numbers do
        // not change.
        if (code >= 3 && code <= 5)
            SortNum2(a, b, a, b);
        else if (code == 7)
            SortNum3(a, b, c, a, b, c);
        // A row without a bet type has no odds.
        odds = code == 0 ? 0.0 : odds_.Value(code, a, b, c) / 10.0;
        // Uses the sorted numbers, so the text matches the cell. When Value throws, neither output
        // has been set, and callers must test the result before using them.
        text = GetKumibanText(code, a, b, c);
        return true;
    } catch (const std::exception &e) {
        if (ErrorLog)
            ErrorLog->WriteError(-999, QStringLiteral("RaceClass - オッズ参照関数"), RaceExceptionMessage(e),
                                 ErrorDetail() + kCrLf + QStringLiteral("賭式 = ") + GetKakeshikiName(code) + kCrLf +
                                     QStringLiteral("目 = %1,%2,%3").arg(a).arg(b).arg(c));
        return false;
    }
}

int TRace::MakeKaimeList(int betIndex, int methodIndex) {
    // Slot 0 stays empty so that the index is the horse number. All 24 runners are copied, and the
    // runner count passed separately tells how many take part.
    std::array<TRunnerMarks, 25> marks{};
    for (int h = 1; h <= kMaxRunners; ++h)
        marks[h] = members_[h].Marks;
    return kaime_.Make(betIndex, methodIndex, info_.TorokuTosu, marks);
}
