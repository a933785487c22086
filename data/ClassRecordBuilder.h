#pragma once
// Builds a fixed-length record: blanks, the type at 1-2, text put at byte positions,
// CR LF at the end. Used by the sample-day generator and by test fixtures.
#include <QByteArray>
#include <QString>

class TRecordBuilder {
public:
    // length 0 takes the type's fixed length; types of any length need one.
    explicit TRecordBuilder(const QByteArray &type, int length = 0);

    // Puts bytes at a 1-based position (cut at the record's end, never over the CR LF).
    TRecordBuilder &Set(int pos, const QByteArray &bytes);
    // Puts text encoded in CP932, blank padded or cut to len bytes.
    TRecordBuilder &SetText(int pos, int len, const QString &text);
    // Puts a number right-aligned in len digits with leading zeros.
    TRecordBuilder &SetNumber(int pos, int len, qint64 value);

    // The head: data kind at 3, creation date at 4-11.
    TRecordBuilder &Head(char kind, const QByteArray &createDate);
    // The race identifier: year+month-day at 12-19, course at 20-21, race at 26-27.
    TRecordBuilder &Race(const QByteArray &date, int course, int race);

    QByteArray Build() const { return rec_; }
    int Length() const { return static_cast<int>(rec_.size()); }

private:
    QByteArray rec_;
};
