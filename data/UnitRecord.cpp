/*
 * Cuts fields out of fixed-length records by 1-based byte position and reads them as numbers or
 * joins them into keys. Field and FieldInt tolerate a record that is too short, so the key
 * builders above them yield a shorter key instead of failing. KeyLayout describes a key as
 * positions and lengths, and KeyOf follows that description.
 */
#include "data/UnitRecord.h"

#include <algorithm>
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

int ToInt(QByteArrayView text, int def) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == '-' || text.at(i) == '+')) {
        negative = text.at(i) == '-';
        ++i;
    }
    // Empty, all blank or a lone sign: there is no digit to read.
    if (i >= n)
        return def;
    qint64 value = 0;
    for (; i < n; ++i) {
        const char c = text.at(i);
        // Trailing blanks end here as well, so "12 " gives def, not 12.
        if (c < '0' || c > '9')
            return def;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps value far from the qint64 limit however long the text
        // is. The sign is applied later, so -2147483648 also gives def.
        if (value > std::numeric_limits<int>::max())
            return def;
    }
    return static_cast<int>(negative ? -value : value);
}

int FieldInt(const QByteArray &rec, int pos, int len, int def) {
    if (pos < 1 || len <= 0 || pos > rec.size())
        return ToInt(QByteArrayView(), def);
    // Unlike mid, sliced requires a range inside the data, hence the length is cut to what remains
    // of the record. The view spares a copy of the field.
    return ToInt(QByteArrayView(rec).sliced(pos - 1, std::min<qsizetype>(len, rec.size() - (pos - 1))), def);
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
    // Bytes 22 to 25 lie between racecourse and race number and are left out of the key.
    return Field(rec, 12, 4) + Field(rec, 16, 4) + Field(rec, 20, 2) + Field(rec, 26, 2);
}

QByteArray RunnerKey(const QByteArray &rec) { return RaceKey(rec) + Field(rec, 29, 2); }

TKeyLayout KeyLayout(const QByteArray &type) {
    TKeyLayout layout;
    const auto add = [&layout](int pos, int len) {
        // parts has three slots and SE fills them all (10 + 2 + 2 = 14 bytes); a fourth part needs
        // a larger array.
        layout.parts[layout.count++] = {pos, len};
        layout.length += len;
    };
    if (type == "RA" || type == "SE") {
        add(12, 10); // year, month-day, racecourse
        add(26, 2);  // race number
        if (type == "SE")
            add(29, 2); // horse number
    } else if (type == "UM") {
        add(12, 10);
    } else if (type == "KS" || type == "CH" || type == "NK" || type == "NC") {
        add(12, 5);
    }
    return layout;
}

QByteArray KeyOf(const QByteArray &type, const QByteArray &rec) {
    const TKeyLayout layout = KeyLayout(type);
    if (layout.count == 0)
        return PersonKey(rec);
    QByteArray key;
    key.reserve(layout.length);
    for (int i = 0; i < layout.count; ++i)
        key += Field(rec, layout.parts[i].pos, layout.parts[i].len);
    return key;
}

bool IsTwoDigits(const QByteArray &field) {
    return field.size() == 2 && field.at(0) >= '0' && field.at(0) <= '9' && field.at(1) >= '0' &&
           field.at(1) <= '9';
}

} // namespace JVRecord
