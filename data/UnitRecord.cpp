#include "data/UnitRecord.h"

#include <limits>

namespace JVRecord {

int RecordLength(const QByteArray &type) {
    struct Entry { const char *type; int length; };
    static const Entry kTable[] = {
        {"RA", kLengthRA}, {"SE", kLengthSE}, {"HR", kLengthHR}, {"KS", kLengthKS},
        {"CH", kLengthCH}, {"O1", kLengthO1}, {"O2", kLengthO2}, {"O3", kLengthO3},
        {"O4", kLengthO4}, {"O5", kLengthO5}, {"O6", kLengthO6}, {"WF", kLengthWF},
        {"NK", kLengthNK}, {"NC", kLengthNC}, {"UM", kLengthUM},
    };
    for (const Entry &e : kTable) {
        if (type == e.type)
            return e.length;
    }
    return 0;
}

QByteArray Field(const QByteArray &rec, int pos, int len) {
    if (pos < 1 || len <= 0 || pos > rec.size())
        return QByteArray();
    return rec.mid(pos - 1, len);
}

int ToInt(const QByteArray &text, int def) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == '-' || text.at(i) == '+')) {
        negative = text.at(i) == '-';
        ++i;
    }
    if (i >= n)
        return def;
    qint64 value = 0;
    for (; i < n; ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            return def;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max())
            return def;
    }
    return static_cast<int>(negative ? -value : value);
}

int FieldInt(const QByteArray &rec, int pos, int len, int def) {
    return ToInt(Field(rec, pos, len), def);
}

int FieldHex(const QByteArray &rec, int pos, int len, int def) {
    const QByteArray text = Field(rec, pos, len).trimmed();
    if (text.isEmpty())
        return def;
    bool ok = false;
    const int v = text.toInt(&ok, 16);
    return ok ? v : def;
}

QByteArray RaceKey(const QByteArray &rec) {
    return Field(rec, 12, 4) + Field(rec, 16, 4) + Field(rec, 20, 2) + Field(rec, 26, 2);
}

QByteArray RunnerKey(const QByteArray &rec) { return RaceKey(rec) + Field(rec, 29, 2); }

QByteArray KeyOf(const QByteArray &type, const QByteArray &rec) {
    if (type == "RA")
        return RaceKey(rec);
    if (type == "SE")
        return RunnerKey(rec);
    if (type == "UM")
        return UMKey(rec);
    return PersonKey(rec); // KS, CH, NK, NC
}

bool IsTwoDigits(const QByteArray &field) {
    return field.size() == 2 && field.at(0) >= '0' && field.at(0) <= '9' && field.at(1) >= '0' &&
           field.at(1) <= '9';
}

} // namespace JVRecord
