/*
 * Simulates the call protocol of a data component as a small state machine. Init enables it, Open
 * or RTOpen starts a session over a list of files, QueryDownloadedCount moves pending downloads
 * on, Read and SkipFile walk through the files, and Close returns to the idle state. Operations
 * consult the fault script before their own checks, so a scripted result takes precedence over a
 * call-order code and leaves the session as it was. The source supplies files and records, while
 * order, position and sizes are kept here.
 */
#include "platform/datalink/LinkEngine.h"

#include "platform/datalink/LinkError.h"
#include "platform/datalink/LinkPropertyHook.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace {

// Shared by several outcomes: an open that finds nothing, the end of one file in Read, and a
// missing silks picture.
constexpr int kNoData = -1;
constexpr int kDownloading = -3;
constexpr int kSidEmpty = -101;
constexpr int kSidTooLong = -102;
constexpr int kBadSpec = -111;
constexpr int kBadFromTime = -112;
constexpr int kBadKey = -114;
constexpr int kBadOption = -115;
constexpr int kNotInitialised = -201;
constexpr int kNotClosed = -202;
constexpr int kNotOpened = -203;
constexpr int kInternalError = -401;
constexpr int kFileMissing = -503;

// Accepts ASCII digits only; QChar::isDigit would also let through digits of other scripts.
bool IsDigits(const QString &text, int length) {
    if (text.size() != length)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A colour text with blanks (ASCII and the CP932 ideographic space) removed at both ends.
QByteArray TrimColour(const QByteArray &colour) {
    qsizetype begin = 0;
    qsizetype end = colour.size();
    for (;;) {
        // The two-byte blank is compared as a pair, with a bounds check for its second byte. A
        // single 0x20 is never the second byte of a CP932 character, so removing it cannot split
        // one.
        if (begin < end && colour.at(begin) == ' ')
            ++begin;
        else if (begin + 1 < end && colour.at(begin) == '\x81' && colour.at(begin + 1) == '\x40')
            begin += 2;
        else
            break;
    }
    while (end > begin) {
        // NUL padding is removed at this end only. Stopping at begin keeps a text of nothing but
        // blanks from being trimmed past its start; it comes out empty.
        if (colour.at(end - 1) == ' ' || colour.at(end - 1) == '\0')
            --end;
        else if (end - 2 >= begin && colour.at(end - 2) == '\x81' && colour.at(end - 1) == '\x40')
            end -= 2;
        else
            break;
    }
    return colour.mid(begin, end - begin);
}

} // namespace

TLinkEngine::TLinkEngine(const QString &prefix, std::shared_ptr<LinkFiles::TLinkSettings> settings,
                         std::unique_ptr<TLinkSource> source)
    : prefix_(prefix), settings_(std::move(settings)), source_(std::move(source)) {
    // Null settings become defaults here, because the other methods use settings_ without a test.
    if (!settings_)
        settings_ = std::make_shared<LinkFiles::TLinkSettings>();
}

TLinkEngine::~TLinkEngine() = default;

std::optional<int> TLinkEngine::Fault(const QString &operation, const QStringList &filters,
                                      const QStringList &arguments) {
    if (observer_)
        observer_(operation + QLatin1Char('(') + arguments.join(QLatin1Char(',')) + QLatin1Char(')'));
    std::optional<LinkFiles::TFaultRule> hit;
    // Taken by reference because the counter must survive the call. With shared settings, the
    // calls of all engines that use them count together.
    for (LinkFiles::TFaultRule &rule : settings_->faults) {
        if (rule.operation != operation)
            continue;
        if (!rule.filter.isEmpty() && !filters.contains(rule.filter))
            continue;
        // Counting goes on after a hit so that later rules keep their place. The first hit in list
        // order wins. A rule with nth 2 passes over its first matching call and hits the second;
        // nth 0 hits every one.
        ++rule.seen;
        if (!hit && (rule.nth == 0 || rule.nth == rule.seen))
            hit = rule;
    }
    if (!hit)
        return std::nullopt;
    if (hit->raise)
        throw LinkError(operation, QStringLiteral("the component failed the call"));
    return hit->code;
}

// Outside a session there are no filter values, so only rules without a filter can apply. Spec and
// key serve as the reported arguments too, since these calls have no others to show.
std::optional<int> TLinkEngine::SessionFault(const QString &operation) {
    QStringList filters;
    if (session_ != Session::None) {
        filters << spec_;
        if (!key_.isEmpty())
            filters << key_;
    }
    return Fault(operation, filters, filters);
}

// The order decides which code the caller sees: a bad spec before Init gives -201, not -111.
std::optional<int> TLinkEngine::OpenRefusal(const QString &spec) const {
    if (!initialised_)
        return kNotInitialised;
    if (session_ != Session::None)
        return kNotClosed;
    if (!LinkFiles::IsValidSpec(spec))
        return kBadSpec;
    return std::nullopt;
}

std::optional<int> TLinkEngine::SessionRefusal() const {
    if (!initialised_)
        return kNotInitialised;
    if (session_ == Session::None)
        return kNotOpened;
    return std::nullopt;
}

// Leaves initialised_ and the two sizes alone, so a new open needs no new Init and the sizes can
// still be read after Close.
void TLinkEngine::ResetSession() {
    session_ = Session::None;
    spec_.clear();
    key_.clear();
    files_.clear();
    downloads_.clear();
    downloaded_ = 0;
    file_ = 0;
    record_ = 0;
    records_.reset();
}

int TLinkEngine::Init(const QString &sid) {
    if (const auto code = Fault(prefix_ + QStringLiteral("Init"), {}, {sid}))
        return *code;
    // Runs before the identifier is checked, so a refused identifier also ends the open session.
    ResetSession();
    if (sid.isEmpty())
        return kSidEmpty;
    // The limit counts UTF-8 bytes, not characters: 22 characters of three bytes each make 66 and
    // are refused.
    if (sid.toUtf8().size() > 64)
        return kSidTooLong;
    initialised_ = true;
    return 0;
}

int TLinkEngine::Open(const QString &spec, const QString &fromTime, int option, int &readCount,
                      int &downloadCount, QString &lastFileTimestamp) {
    readCount = 0;
    downloadCount = 0;
    lastFileTimestamp.clear();
    if (const auto code = Fault(prefix_ + QStringLiteral("Open"), {spec}, {spec, fromTime, QString::number(option)}))
        return *code;
    if (const auto code = OpenRefusal(spec))
        return *code;
    if (!IsDigits(fromTime, 14))
        return kBadFromTime;
    if (option < 1 || option > 4)
        return kBadOption;

    QList<TLinkFile> files;
    for (const TLinkFile &f : source_->StoredFiles(spec)) {
        // Comparing as text gives time order because both sides have 14 digits. The test is
        // strict, so passing the last returned time stamp as fromTime yields only newer files.
        if (f.stamp > fromTime)
            files.append(f);
    }
    if (files.isEmpty())
        return kNoData;
    // The name settles equal stamps, which makes the reading order independent of the order the
    // source delivers.
    std::sort(files.begin(), files.end(), [](const TLinkFile &a, const TLinkFile &b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.name < b.name;
    });

    // State changes only from here on, so a refused or empty open leaves no session to close.
    session_ = Session::Stored;
    spec_ = spec;
    files_ = files;
    qint64 bytes = 0;
    for (int i = 0; i < files_.size(); ++i) {
        bytes += files_.at(i).size;
        // Relies on downloads_ being empty, which holds because OpenRefusal demands that no
        // session is open and ResetSession clears the list.
        if (!files_.at(i).local)
            downloads_.append(i);
    }
    // Rounds up to thousands: 1 byte gives 1, 1000 give 1 and 1001 give 2.
    totalSize_ = (bytes + 999) / 1000;
    fileSize_ = 0;
    readCount = static_cast<int>(files_.size());
    downloadCount = static_cast<int>(downloads_.size());
    lastFileTimestamp = files_.last().stamp;
    // Without a step, all downloads finish inside the open. downloadCount still tells how many
    // there were, and the next count query answers with that same number.
    if (settings_->downloadStep <= 0)
        AdvanceDownloads(static_cast<int>(downloads_.size()));
    return 0;
}

// Completes downloads in reading order up to the given total, which is capped at the number
// pending. With a step of 2 and 5 downloads, successive queries answer 2, 4 and 5.
void TLinkEngine::AdvanceDownloads(int upTo) {
    upTo = std::min(upTo, static_cast<int>(downloads_.size()));
    for (; downloaded_ < upTo; ++downloaded_) {
        TLinkFile &f = files_[downloads_.at(downloaded_)];
        f.local = true;
        source_->MarkDownloaded(spec_, f);
    }
}

int TLinkEngine::QueryDownloadedCount() {
    if (const auto code = SessionFault(QStringLiteral("QueryDownloadedCount")))
        return *code;
    if (const auto code = SessionRefusal())
        return *code;
    if (settings_->downloadStep > 0)
        AdvanceDownloads(downloaded_ + settings_->downloadStep);
    return downloaded_;
}

bool TLinkEngine::FileIsHere(int index) const { return files_.at(index).local; }

// Gives one record per call and moves through the files by itself. A file with two records yields
// two lengths and then -1; the call after that starts the next file, or answers 0 if there is
// none.
int TLinkEngine::Read(QByteArray &buff, int &size, QString &fileName) {
    // size is written only: callers keep passing the variable of the previous read.
    buff.clear();
    size = 0;
    if (const auto code = SessionFault(prefix_ + QStringLiteral("Read")))
        return *code;
    if (const auto code = SessionRefusal())
        return *code;
    if (file_ >= files_.size())
        return 0;
    const TLinkFile &current = files_.at(file_);
    fileName = current.name;
    // The position stays where it is, so the same file is tried again once QueryDownloadedCount
    // has completed its download.
    if (!FileIsHere(file_))
        return kDownloading;
    // Records are loaded on the first read of a file and kept until it ends or is skipped. If
    // loading fails, the position is unchanged and the next call tries again.
    if (!records_) {
        records_ = source_->Records(spec_, key_, current);
        if (!records_)
            return kFileMissing;
    }
    if (record_ < records_->size()) {
        const QByteArray &rec = records_->at(record_);
        ++record_;
        buff = rec;
        size = static_cast<int>(rec.size());
        return size;
    }
    // The size is published only when the file ends. Dropping the records matters as much as
    // moving the index: otherwise the next file would serve the old ones.
    fileSize_ = current.size;
    ++file_;
    record_ = 0;
    records_.reset();
    return kNoData;
}

int TLinkEngine::SkipFile() {
    if (const auto code = SessionFault(QStringLiteral("SkipFile")))
        return *code;
    if (const auto code = SessionRefusal())
        return *code;
    // Skips the current file, downloaded or not. After a -1 from Read the current file is already
    // the next one, so a skip then passes over that. Past the last file nothing changes and the
    // answer is still 0.
    if (file_ < files_.size()) {
        fileSize_ = files_.at(file_).size;
        ++file_;
        record_ = 0;
        records_.reset();
    }
    return 0;
}

int TLinkEngine::RTOpen(const QString &spec, const QString &key) {
    // Both values are filters, so a rule can name either the spec or the key.
    if (const auto code = Fault(prefix_ + QStringLiteral("RTOpen"), {spec, key}, {spec, key}))
        return *code;
    if (const auto code = OpenRefusal(spec))
        return *code;
    if (!LinkFiles::IsValidKey(key))
        return kBadKey;
    const std::optional<TLinkFile> file = source_->RealTimeFile(spec, key);
    if (!file)
        return kNoData;
    session_ = Session::RealTime;
    spec_ = spec;
    key_ = key;
    files_ = {*file};
    // Set whatever the source says, because a real-time session has no download list that could
    // ever complete the file.
    files_.first().local = true;
    totalSize_ = (file->size + 999) / 1000;
    fileSize_ = 0;
    return 0;
}

int TLinkEngine::Close() {
    if (const auto code = SessionFault(prefix_ + QStringLiteral("Close")))
        return *code;
    // A missing session is not refused here, so closing twice gives 0 both times.
    if (!initialised_)
        return kNotInitialised;
    ResetSession();
    return 0;
}

// Needs neither Init nor a session; the dialog gets a copy of the settings as they are now.
int TLinkEngine::ShowPropertyDialog(const QString &progId) {
    if (const auto code = Fault(QStringLiteral("ShowPropertyDialog"), {}))
        return *code;
    TLinkPropertyInfo info;
    info.progId = progId;
    info.where = source_->Describe();
    info.version = settings_->version;
    info.downloadStep = settings_->downloadStep;
    info.problems = settings_->problems;
    return DataLink::ShowPropertyDialog(info);
}

int TLinkEngine::SaveFukuBitmap(const QByteArray &colour, const QString &path) {
    if (const auto code = Fault(QStringLiteral("SaveFukuBitmap"), {}, {path}))
        return *code;
    const QByteArray trimmed = TrimColour(colour);
    if (trimmed.isEmpty())
        return kNoData;
    const QByteArray picture = source_->SilksPicture(trimmed);
    if (picture.isEmpty())
        return kNoData;
    // Creates missing folders first, since QSaveFile does not. A failure here shows up as a failed
    // open below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // leaves an existing picture intact.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(picture) != picture.size() || !out.commit())
        return kInternalError;
    return 0;
}
