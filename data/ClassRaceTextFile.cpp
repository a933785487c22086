/*
 * Gives line-by-line access to a text file held as raw bytes, together with helpers for paths,
 * two-digit fields and error texts. Open must come before a search: it sets data_ and size_ from a
 * mapping, or from a full read when mapping fails. FindLine then steps through the bytes with
 * LineAt and returns views into them, which is why the object must outlive its results.
 */
#include "data/ClassRaceTextFile.h"

#include "data/ClassConfig.h"
#include "platform/AppPaths.h"

#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <typeinfo>
#include <stdexcept>

TRaceTextFile::TRaceTextFile(const QString &path) : file_(path) {}

TRaceTextFile::~TRaceTextFile() {
    // Only a mapping is released here; when fallback_ holds the contents, data_ points into that
    // array.
    if (data_ && fallback_.isEmpty())
        file_.unmap(reinterpret_cast<uchar *>(const_cast<char *>(data_)));
}

bool TRaceTextFile::Exists() const { return QFileInfo(file_.fileName()).isFile(); }

void TRaceTextFile::Open() {
    if (!file_.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + file_.fileName().toStdString() + ": " +
                                 file_.errorString().toStdString());
    size_ = file_.size();
    // There is nothing to map in an empty file; with size_ at 0 the search loop ends at once.
    if (size_ == 0)
        return;
    if (uchar *mapped = file_.map(0, size_)) {
        data_ = reinterpret_cast<const char *>(mapped);
        return;
    }
    fallback_ = file_.readAll();
    if (fallback_.size() != size_)
        throw std::runtime_error("cannot read " + file_.fileName().toStdString() + ": " +
                                 file_.errorString().toStdString());
    data_ = fallback_.constData();
}

// pos must be below size_. *next is then beyond pos, so the scan moves forward even over empty
// lines.
QByteArrayView TRaceTextFile::LineAt(qsizetype pos, int lineLength, qsizetype *next) const {
    const qsizetype guess = pos + lineLength;
    // A line of the usual length: CR LF where it should end and no line feed before it
    // (two short lines can end exactly where one line of the usual length would).
    if (lineLength >= 2 && guess <= size_ && data_[guess - 2] == '\r' && data_[guess - 1] == '\n' &&
        !std::memchr(data_ + pos, '\n', lineLength - 1)) {
        *next = guess;
        return QByteArrayView(data_ + pos, lineLength - 2);
    }
    const void *lf = std::memchr(data_ + pos, '\n', size_ - pos);
    // A last line without a line feed runs to the end of the file.
    qsizetype end = lf ? static_cast<const char *>(lf) - data_ : size_;
    *next = lf ? end + 1 : size_;
    if (end > pos && data_[end - 1] == '\r')
        --end;
    return QByteArrayView(data_ + pos, end - pos);
}

QString RaceTextFilePath(const QString &dbDir, bool local, const QString &fileName) {
    QString dir = dbDir;
    if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    return dir + (local ? QStringLiteral("NAR/") : QStringLiteral("JRA/")) + fileName;
}

int LineNumber2(QByteArrayView line, int pos) {
    // Both bytes must lie inside the line. "12" gives 12, while "5 " gives -1.
    if (pos < 1 || pos + 1 > line.size())
        return -1;
    const char a = line[pos - 1];
    const char b = line[pos];
    // " 5" reads as 5, like the record fields read as numbers.
    if (a == ' ' && b >= '0' && b <= '9')
        return b - '0';
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return -1;
    return (a - '0') * 10 + (b - '0');
}

QString RaceExceptionMessage(const std::exception &e) {
    // typeid on the reference yields the class actually thrown, such as std::out_of_range, not
    // std::exception.
    const char *mangled = typeid(e).name();
    int status = 0;
    char *name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString className = QString::fromLatin1(status == 0 && name ? name : mangled);
    // The demangled name is allocated with malloc, so it is freed here, after className has taken
    // its copy; free accepts null when demangling failed.
    std::free(name);
    return className + QLatin1Char(' ') + QString::fromUtf8(e.what());
}

// Without a Config object the folder comes from AppPaths, with the slash added here.
QString RaceDbDir() { return Config ? Config->DbDir : AppPaths::Path(QStringLiteral("db")) + QLatin1Char('/'); }

QString RaceErrorDetail(const QDate &date, const QString &course, int raceNo) {
    return QStringLiteral("開催日 = ") + date.toString(QStringLiteral("yyyy/MM/dd")) +
           QStringLiteral("\r\n競馬場 = ") + course + QStringLiteral("\r\nレース番号 = ") +
           QString::number(raceNo);
}
