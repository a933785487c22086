#pragma once
// A sorted odds or payout text file ("O1.DAT".."O6.DAT", "HR.DAT"): one record per line,
// CR LF after each. The file is mapped, never decoded: the caller tests the key bytes at
// each line start and only the matching line is copied out. Lines normally have the
// record's fixed length: the scan checks that a line ends there and otherwise splits at
// the next line feed, so a shorter or longer line never hides the lines after it.
#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QFile>
#include <QString>
#include <exception>

class TRaceTextFile {
public:
    explicit TRaceTextFile(const QString &path);
    ~TRaceTextFile();
    TRaceTextFile(const TRaceTextFile &) = delete;
    TRaceTextFile &operator=(const TRaceTextFile &) = delete;

    bool Exists() const;
    // Maps the file for reading. Throws std::runtime_error when it exists but cannot be read.
    void Open();

    // The first line (without CR LF) for which match(line) is true, scanning from the
    // start; an empty view when none. lineLength is the usual length of a line including
    // its CR LF. The view stays valid while the object lives.
    template <typename Match>
    QByteArrayView FindLine(int lineLength, Match &&match) const {
        qsizetype pos = 0;
        while (pos < size_) {
            qsizetype next = 0;
            const QByteArrayView line = LineAt(pos, lineLength, &next);
            if (match(line))
                return line;
            pos = next;
        }
        return QByteArrayView();
    }

private:
    // The line that starts at pos; *next is the start of the following line.
    QByteArrayView LineAt(qsizetype pos, int lineLength, qsizetype *next) const;

    QFile file_;
    const char *data_ = nullptr;
    qsizetype size_ = 0;
    QByteArray fallback_; // contents when the file cannot be mapped
};

// The odds and payout files lie in "<DbDir>/JRA" (racecourse codes 1 to 10) and "<DbDir>/NAR".
QString RaceTextFilePath(const QString &dbDir, bool local, const QString &fileName);

// A two-byte field of a line read as a number (positions 1-based); -1 when not a number
// or beyond the line.
int LineNumber2(QByteArrayView line, int pos);

// The text of a caught exception for an error entry: its class name, a blank, its text.
QString RaceExceptionMessage(const std::exception &e);

// The data folder: the settings' DbDir ("<AppDir>/db/").
QString RaceDbDir();

// The detail of a race's error entries: "開催日 = yyyy/MM/dd", "競馬場 = ", "レース番号 = "
// joined by CR LF.
QString RaceErrorDetail(const QDate &date, const QString &course, int raceNo);
