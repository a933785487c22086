#include "data/ClassTables.h"

#include "data/ClassErrorLog.h"
#include "data/ClassRecordFile.h"
#include "data/ClassRecordStore.h"
#include "data/UnitGeneral.h"
#include "data/UnitRecord.h"
#include "data/UnitSokuhoPath.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <string_view>

namespace {

std::string_view View(const QByteArray &bytes, int pos, int len) {
    // 1-based position; the part beyond the end is left out.
    if (pos < 1 || pos > bytes.size())
        return {};
    const qsizetype n = std::min<qsizetype>(len, bytes.size() - (pos - 1));
    return std::string_view(bytes.constData() + pos - 1, static_cast<size_t>(n));
}

// Lines of the payout and odds files are ordered by the race key of positions 12-27.
std::string_view LineRaceKey(const QByteArray &line) { return View(line, 12, 16); }

qint64 DayNumber(const QDate &date) {
    return date.isValid() ? date.toJulianDay() : std::numeric_limits<qint64>::min();
}

// The creation date field (4-11) of a record or line.
QByteArrayView CreateDateField(const QByteArray &rec) {
    const std::string_view field = View(rec, 4, 8);
    return QByteArrayView(field.data(), static_cast<qsizetype>(field.size()));
}

QDate LineCreateDate(const QByteArray &line) {
    QDate date;
    if (!YMDToDate(CreateDateField(line), date))
        return QDate();
    return date;
}

QString YMD(const QDate &date) { return QLocale::c().toString(date, QStringLiteral("yyyyMMdd")); }

// Whether a CR or an LF occurs in bytes: one pass without branches inside a block, which
// the compiler turns into vector instructions.
bool HasLineBreak(QByteArrayView bytes) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    constexpr qsizetype kBlock = 64;
    qsizetype i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        unsigned char found = 0;
        for (qsizetype j = 0; j < kBlock; ++j)
            found |= static_cast<unsigned char>((p[i + j] == '\r') | (p[i + j] == '\n'));
        if (found)
            return true;
    }
    for (; i < n; ++i) {
        if (p[i] == '\r' || p[i] == '\n')
            return true;
    }
    return false;
}

// Asks the memory for every cache line of a record (up to 16 KiB of it) without waiting.
void RequestLines(const QByteArray &record) {
    constexpr qsizetype kLine = 64;
    constexpr qsizetype kMost = 16 * 1024;
    const char *p = record.constData();
    const qsizetype n = std::min(record.size(), kMost);
    for (qsizetype i = 0; i < n; i += kLine)
        __builtin_prefetch(p + i);
}

// Whole lines, ascending, letters compared without regard to case.
bool LessIgnoringCase(const QByteArray &a, const QByteArray &b) {
    const auto fold = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = fold(a.at(i));
        const unsigned char y = fold(b.at(i));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

} // namespace

TTables::TTables(TRecordStore &store, TTablesRules rules) : FStore(store), rules_(std::move(rules)) {}

TTables::~TTables() {
    try {
        CommitAll(QString(), false);
    } catch (...) {
        // Freed at shut-down, possibly after the error log: nothing to report to.
    }
}

// ---- Dispatch ------------------------------------------------------------------------------

int TTables::ReflectRecord(const QByteArray &record) { return Reflect(record, false); }

int TTables::ReflectSokuhoRecord(const QByteArray &record) { return Reflect(record, true); }

int TTables::Reflect(const QByteArray &record, bool quick) {
    // A record may not be in the cache when it arrives (read long before, or a large one):
    // its lines are asked for all at once, so the shape check does not wait for each in turn.
    RequestLines(record);
    FRecord = record;
    try {
        // Records of a file share their type: the text and its length are found again only
        // when it changes.
        if (FRecordType != QByteArrayView(record).first(std::min<qsizetype>(2, record.size()))) {
            FRecordType = JVRecord::RecordType(record);
            recordLength_ = JVRecord::RecordLength(FRecordType);
        }
        // Stored data without a valid creation date counts as made on 1 January 1980;
        // quick data keeps a null date, older than any other.
        if (!YMDToDate(CreateDateField(record), FCreateDate))
            FCreateDate = quick ? QDate() : QDate(1980, 1, 1);
        if (quick)
            quickFetch_ = true;
        return Dispatch(quick);
    } catch (const std::exception &e) {
        return Failed(rules_.UnitLabel + (quick ? QStringLiteral(" - ReflectSokuhoRecord")
                                                : QStringLiteral(" - ReflectRecord")),
                      e.what(), 19);
    }
}

bool TTables::IsDatType(const QByteArray &type) {
    return type == "HR" || (type.size() == 2 && type.at(0) == 'O' && type.at(1) >= '1' && type.at(1) <= '6');
}

bool TTables::IsSokuhoType(const QByteArray &type) {
    return type == "WE" || type == "AV" || type == "WH" || type == "JC";
}

// ---- Record shape ----------------------------------------------------------------------------

void TTables::RequireShape() const {
    const int fixed = recordLength_;
    if (fixed > 0 && FRecord.size() != fixed) {
        throw std::invalid_argument(QStringLiteral("レコード長が不正です（%1バイト、%2レコードは%3バイト）")
                                        .arg(FRecord.size())
                                        .arg(QString::fromLatin1(FRecordType))
                                        .arg(fixed)
                                        .toStdString());
    }
    // The bytes in one pass from the front, the last two when the pass has reached them.
    const qsizetype size = FRecord.size();
    const char *bytes = FRecord.constData();
    const bool brokenInside = size >= 2 && HasLineBreak(QByteArrayView(bytes, size - 2));
    if (size < 2 || bytes[size - 2] != '\r' || bytes[size - 1] != '\n')
        throw std::invalid_argument(QStringLiteral("レコードが改行（CR LF）で終わっていません").toStdString());
    if (brokenInside)
        throw std::invalid_argument(QStringLiteral("レコードの途中に改行があります").toStdString());
}

// ---- Record files --------------------------------------------------------------------------

bool TTables::RaceDateKept() const {
    const QByteArray raceDate = JVRecord::RaceDate(FRecord);
    if (rules_.RacesOfTodayOnly)
        return raceDate == YMD(Clock::Today()).toLatin1();
    QDate date;
    if (!YMDToDate(raceDate, date)) {
        if (ErrorLog) {
            ErrorLog->Trace(Label(true, FRecordType), QStringLiteral("レース日付が不正なため保存しません：") +
                                                          Sjis::DecodeLossy(FRecord.left(27)));
        }
        return false;
    }
    // Races of the last four days and later.
    return date >= Clock::Today().addDays(-4);
}

int TTables::MergeRecord(TRecordFile &file, bool kind9OnlyReplaces) {
    if (!file.IsOpen())
        throw std::runtime_error(("record file not open: " + file.Path()).toStdString());
    const bool kind9 = kind9OnlyReplaces && JVRecord::DataKind(FRecord) == '9';
    file.Stage(FRecord, [&](const QByteArray &stored) {
        // Same creation date or newer replaces; older leaves the stored record. A kind-9
        // record only ever replaces a stored one.
        if (stored.isEmpty())
            return !kind9;
        return !(QByteArrayView(FRecord).sliced(3, 8) < QByteArrayView(stored).sliced(3, 8));
    });
    return 0;
}

int TTables::ReflectRaceText(TRecordFile &file) {
    try {
        RequireShape();
        if (rules_.LeftOutRaceKinds.contains(JVRecord::DataKind(FRecord)))
            return 0;
        if (!RaceDateKept())
            return 0;
        return MergeRecord(file, true);
    } catch (const std::exception &e) {
        return Failed(Label(true, FRecordType), e.what(), 27);
    }
}

int TTables::ReflectMasterText(TRecordFile &file) {
    try {
        RequireShape();
        const int kind = JVRecord::FieldInt(FRecord, 3, 1, 10);
        if (kind == 0 || kind == 9)
            return 0;
        if (!rules_.DeletedMastersStored && JVRecord::FieldInt(FRecord, 17, 1, 0) == 1)
            return 0;
        return MergeRecord(file, false);
    } catch (const std::exception &e) {
        return Failed(Label(true, FRecordType), e.what(), 27);
    }
}

// ---- Payout and odds files -----------------------------------------------------------------

QString TTables::DatPath(const QByteArray &type) const {
    return QDir::cleanPath(FStore.DbDir() + QLatin1Char('/') + QString::fromLatin1(rules_.Service) +
                           QLatin1Char('/') + QString::fromLatin1(type) + QStringLiteral(".DAT"));
}

bool TTables::NewerThanLine(const QByteArray &line, bool byAnnouncementTime, bool *same) const {
    const qint64 mine = DayNumber(FCreateDate);
    const qint64 theirs = DayNumber(LineCreateDate(line));
    if (same)
        *same = mine == theirs;
    if (mine != theirs)
        return mine > theirs;
    if (!byAnnouncementTime)
        return true;
    // Same creation date: a later announcement time (month, day, hour, minute) wins.
    return View(FRecord, 28, 8) > View(line, 28, 8);
}

void TTables::PlaceByRaceKey(const QByteArray &line, bool byAnnouncementTime) {
    QList<QByteArray> &lines = FDatLines.Lines();
    const std::string_view key = LineRaceKey(line);
    const auto it = std::lower_bound(lines.begin(), lines.end(), key,
                                     [](const QByteArray &l, std::string_view k) { return LineRaceKey(l) < k; });
    if (it == lines.end()) {
        lines.append(line);
    } else if (LineRaceKey(*it) != key) {
        lines.insert(it, line);
    } else if (NewerThanLine(*it, byAnnouncementTime)) {
        *it = line;
    } else {
        return;
    }
    FDatLines.MarkChanged();
}

void TTables::PlaceInArrivalOrder(const QByteArray &line) {
    // The race is its racecourse and race number; the date is not part of it.
    const std::string_view course = View(line, 20, 2);
    const std::string_view race = View(line, 26, 2);
    bool replaced = false;
    for (QByteArray &stored : FDatLines.Lines()) {
        if (View(stored, 20, 2) != course || View(stored, 26, 2) != race)
            continue;
        if (!NewerThanLine(stored, true)) {
            if (replaced)
                FDatLines.MarkChanged();
            return;
        }
        stored = line;
        replaced = true;
    }
    if (!replaced)
        FDatLines.Lines().append(line);
    FDatLines.MarkChanged();
}

int TTables::ReflectDatText() {
    const bool payout = FRecordType == "HR";
    try {
        RequireShape();
        FDatLines.Select(DatPath(FRecordType));
        const QByteArray line = FRecord.chopped(2);
        if (rules_.O6InArrivalOrder && FRecordType == "O6")
            PlaceInArrivalOrder(line);
        else
            PlaceByRaceKey(line, !payout);
        return 0;
    } catch (const std::exception &e) {
        return Failed(Label(false, FRecordType), e.what(), payout ? 27 : 19);
    }
}

int TTables::ReflectNotStored(const char *writer) {
    try {
        RequireShape();
        return 0;
    } catch (const std::exception &e) {
        return Failed(rules_.UnitLabel + QStringLiteral(" - ") + QLatin1String(writer), e.what(), 19);
    }
}

// ---- File bracket and commit points ------------------------------------------------------------

int TTables::OpenTable(const QByteArray &type) {
    if (!rules_.TableTypes.contains(type))
        return -903;
    // Lines already saved are read again from their file; unsaved ones stay.
    if (!FDatLines.Changed())
        FDatLines.Clear();
    return 0;
}

int TTables::CloseTable(const QByteArray &type) {
    if (!rules_.TableTypes.contains(type))
        return -900;
    if (quickFetch_)
        return 0; // the quick-data loop closes after every record: the fetch's end commits
    return CommitAll(rules_.UnitLabel + QStringLiteral(" - CloseTable"), true) ? 0 : -900;
}

bool TTables::Commit() { return CommitAll(rules_.UnitLabel + QStringLiteral(" - Commit"), true); }

void TTables::ClearSokuho() {
    CommitAll(rules_.UnitLabel + QStringLiteral(" - ClearSokuho"), true);
    if (!FDatLines.Changed())
        FDatLines.Clear();
}

void TTables::FlushDat() { CommitAll(rules_.UnitLabel + QStringLiteral(" - FlushDat"), true); }

bool TTables::CommitAll(const QString &routine, bool report) {
    quickFetch_ = false;
    bool ok = true;
    try {
        FDatLines.Save();
    } catch (const std::exception &e) {
        ok = false;
        if (report && ErrorLog)
            ErrorLog->WriteError(-900, routine, QString::fromUtf8(e.what()), FDatLines.Path());
    }
    for (const QByteArray &type : rules_.RecordTypes) {
        TRecordFile *file = FStore.File(type);
        if (!file || file->StagedCount() == 0 || !file->IsOpen())
            continue;
        QString error;
        if (!file->Commit(&error)) {
            ok = false;
            if (report && ErrorLog)
                ErrorLog->WriteError(-900, routine, error, file->Path());
        }
    }
    return ok;
}

// ---- Quick data ------------------------------------------------------------------------------

QString TTables::SokuhoFolder(const QDate &date) { return AppPaths::Path(QStringLiteral("Sokuho/") + YMD(date)); }

int TTables::AddSokuhoLine() {
    RequireShape();
    const QByteArray line = FRecord.chopped(2);
    const QString name = SokuhoFileName(line);
    const QString label = rules_.UnitLabel + QStringLiteral(" - AddSokuhoLine");
    if (name.isEmpty()) {
        if (ErrorLog)
            ErrorLog->Trace(label, QStringLiteral("競馬場・レース番号が不正なため保存しません：") +
                                       Sjis::DecodeLossy(line.left(27)));
        return 0;
    }
    const int course = JVRecord::FieldInt(line, 20, 2);
    if ((course > 10) != rules_.LocalCourses) {
        if (ErrorLog)
            ErrorLog->Trace(label, QStringLiteral("他の主催者の競馬場のため保存しません：") +
                                       Sjis::DecodeLossy(line.left(27)));
        return 0;
    }
    FSokuhoLines.append(line);
    return 0;
}

void TTables::MakeSokuhoFolder(const QDate &date) {
    CommitAll(rules_.UnitLabel + QStringLiteral(" - MakeSokuhoFolder"), true);
    FSokuhoLines.clear();
    QDir().mkpath(SokuhoFolder(date));
}

int TTables::WriteSokuhoFiles(const QDate &date) {
    const QString routine = rules_.UnitLabel + QStringLiteral(" - WriteSokuhoFiles");
    CommitAll(routine, true);
    if (FSokuhoLines.isEmpty())
        return -902;
    const QString folder = SokuhoFolder(date);
    // Renames done so far, undone in reverse order when a later step fails.
    struct TMove {
        QString from;
        QString to;
    };
    QList<TMove> done;
    const auto move = [&](const QString &from, const QString &to) {
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
            throw std::runtime_error(QStringLiteral("%1 -> %2: %3")
                                         .arg(from, to, QString::fromLocal8Bit(std::strerror(errno)))
                                         .toStdString());
        }
        done.append({from, to});
    };
    try {
        QList<QByteArray> lines = FSokuhoLines;
        std::stable_sort(lines.begin(), lines.end(), LessIgnoringCase);
        std::map<QString, QByteArray> files;
        for (const QByteArray &line : lines) {
            QByteArray &content = files[SokuhoFileName(line)];
            content += line;
            content += "\r\n";
        }

        // The new files are written beside the day's folder first. Then this service's
        // files there are moved aside, the new ones moved in, and what was moved aside is
        // dropped with the staging folder; a failure part-way puts everything back, so the
        // day's folder holds either all new files or all old ones (the other service's
        // files of the day stay as they are).
        const QString root = QFileInfo(folder).absolutePath();
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot create " + folder.toStdString());
        QTemporaryDir staging(root + QStringLiteral("/.") + YMD(date) + QStringLiteral("-XXXXXX"));
        if (!staging.isValid())
            throw std::runtime_error(staging.errorString().toStdString());
        const QString aside = staging.filePath(QStringLiteral("old"));
        if (!QDir().mkdir(aside))
            throw std::runtime_error("cannot create " + aside.toStdString());
        for (const auto &[name, content] : files) {
            QFile out(staging.filePath(name));
            if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.flush())
                throw std::runtime_error(out.errorString().toStdString());
            out.close();
        }
        try {
            // This service's files of the day (regular files and links; a folder of such a
            // name is not ours to move).
            const QFileInfoList present =
                QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QFileInfo &info : present) {
                const int course = SokuhoFileCourse(info.fileName());
                if (course >= 0 && (course > 10) == rules_.LocalCourses)
                    move(info.absoluteFilePath(), aside + QLatin1Char('/') + info.fileName());
            }
            for (const auto &[name, content] : files)
                move(staging.filePath(name), folder + QLatin1Char('/') + name);
        } catch (...) {
            for (auto it = done.crbegin(); it != done.crend(); ++it) {
                if (std::rename(QFile::encodeName(it->to).constData(), QFile::encodeName(it->from).constData()) != 0 &&
                    ErrorLog) {
                    ErrorLog->WriteErrorNoDialog(-900, routine, QStringLiteral("速報ファイルを元に戻せません"),
                                                 it->to + QStringLiteral(" -> ") + it->from);
                }
            }
            throw;
        }
        return 0;
    } catch (const std::exception &e) {
        if (ErrorLog)
            ErrorLog->WriteError(-900, routine, QStringLiteral("速報ファイルを書き込めません"),
                                 folder + QStringLiteral("：") + QString::fromLocal8Bit(e.what()));
        return -900;
    }
}

// ---- Failures --------------------------------------------------------------------------------

QString TTables::Label(bool form, const QByteArray &writer) const {
    return (form ? rules_.FormLabel : rules_.UnitLabel) + QStringLiteral(" - Reflect") +
           QString::fromLatin1(writer) + QStringLiteral("Text");
}

int TTables::Failed(const QString &label, const char *what, int detailLength) const {
    if (ErrorLog) {
        ErrorLog->WriteError(-900, label, QString::fromUtf8(what), Sjis::DecodeLossy(FRecord.left(detailLength)));
        QByteArray whole = FRecord;
        if (whole.endsWith("\r\n"))
            whole.chop(2);
        whole.replace('\r', ' ').replace('\n', ' ');
        ErrorLog->AddLine(Sjis::DecodeLossy(whole));
    }
    return -900;
}
