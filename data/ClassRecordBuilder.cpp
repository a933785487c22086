/*
 * Fills a blank fixed-length byte record field by field. Text and numbers are first brought to
 * their field's width, then written through Set, which keeps them inside the record. Setters
 * return the builder so calls chain, and a later write replaces an earlier one.
 */
#include "data/ClassRecordBuilder.h"

#include "data/UnitRecord.h"
#include "platform/Sjis.h"

#include <stdexcept>

TRecordBuilder::TRecordBuilder(const QByteArray &type, int length) {
    if (length <= 0)
        length = JVRecord::RecordLength(type);
    // Four bytes are the least that hold two type letters and the CR LF.
    if (length < 4)
        throw std::invalid_argument("record length unknown for type " + type.toStdString());
    rec_ = QByteArray(length, ' ');
    rec_[length - 2] = '\r';
    rec_[length - 1] = '\n';
    Set(1, type.left(2));
}

TRecordBuilder &TRecordBuilder::Set(int pos, const QByteArray &bytes) {
    const qsizetype limit = rec_.size() - 2; // never over the CR LF
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const qsizetype at = pos - 1 + i;
        if (at < 0 || at >= limit)
            break;
        rec_[at] = bytes.at(i);
    }
    return *this;
}

TRecordBuilder &TRecordBuilder::SetText(int pos, int len, const QString &text) {
    QByteArray bytes = Sjis::EncodeLossy(text);
    if (bytes.size() > len) {
        // Cut on a character boundary.
        qsizetype cut = 0;
        // Steps by whole characters: three double-byte ones (6 bytes) in len 5 stop at cut 4, and
        // one blank fills the rest.
        while (cut < bytes.size()) {
            const int step = Sjis::IsLeadByte(static_cast<unsigned char>(bytes.at(cut))) ? 2 : 1;
            if (cut + step > len)
                break;
            cut += step;
        }
        bytes.truncate(cut);
    }
    bytes += QByteArray(len - bytes.size(), ' ');
    return Set(pos, bytes);
}

TRecordBuilder &TRecordBuilder::SetNumber(int pos, int len, qint64 value) {
    QByteArray digits = QByteArray::number(value);
    if (digits.size() < len)
        digits = QByteArray(len - digits.size(), '0') + digits;
    // A value too wide keeps its low digits: 123 in 2 digits gives "23".
    return Set(pos, digits.right(len));
}

TRecordBuilder &TRecordBuilder::Head(char kind, const QByteArray &createDate) {
    Set(3, QByteArray(1, kind));
    return Set(4, createDate.left(8));
}

TRecordBuilder &TRecordBuilder::Race(const QByteArray &date, int course, int race) {
    Set(12, date.left(8));
    SetNumber(20, 2, course);
    return SetNumber(26, 2, race);
}
