#include "platform/Sjis.h"

#include <iconv.h>
#include <cerrno>
#include <stdexcept>
#include <vector>

namespace {

// A converter that lives for one call; iconv descriptors are not thread safe to share.
class Converter {
public:
    Converter(const char *to, const char *from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv CP932 is not available");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Converts all of in; false on an invalid or unconvertible sequence.
    bool Convert(const QByteArray &in, QByteArray &out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.clear();
        if (in.isEmpty())
            return true;
        std::vector<char> buf(static_cast<size_t>(in.size()) * 4 + 16);
        char *src = const_cast<char *>(in.constData());
        size_t srcLeft = static_cast<size_t>(in.size());
        char *dst = buf.data();
        size_t dstLeft = buf.size();
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1))
            return false;
        if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1))
            return false;
        out = QByteArray(buf.data(), static_cast<qsizetype>(buf.size() - dstLeft));
        return true;
    }

private:
    iconv_t cd_;
};

// The converters' modules, loaded when the program (or the library) is loaded, while
// descriptors are free, and kept for the life of the process: a conversion later never has
// to load them from the disk, which a process with no descriptor free could not.
struct TModulesKept {
    iconv_t toCp932 = iconv_open("CP932", "UTF-8");
    iconv_t fromCp932 = iconv_open("UTF-8", "CP932");
};
const TModulesKept kModulesKept;

const QByteArray kSjisQuestion("\x81\x48", 2); // "？"

// ASCII is the same in CP932 both ways: such text needs no converter.
bool IsAscii(const QByteArray &bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool IsAscii(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

namespace Sjis {

bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

QString MapLookAlikes(const QString &text) {
    QString s = text;
    for (QChar &ch : s) {
        switch (ch.unicode()) {
        case 0x301C: ch = QChar(0xFF5E); break; // wave dash -> fullwidth tilde
        case 0x2212: ch = QChar(0xFF0D); break; // minus sign -> fullwidth hyphen-minus
        case 0x2016: ch = QChar(0x2225); break; // double vertical line -> parallel to
        case 0x00A2: ch = QChar(0xFFE0); break; // cent
        case 0x00A3: ch = QChar(0xFFE1); break; // pound
        case 0x00AC: ch = QChar(0xFFE2); break; // not sign
        default: break;
        }
    }
    return s;
}

QByteArray Encode(const QString &text, bool *ok) {
    if (IsAscii(text)) {
        if (ok)
            *ok = true;
        return text.toLatin1();
    }
    Converter conv("CP932", "UTF-8");
    QByteArray out;
    const bool good = conv.Convert(MapLookAlikes(text).toUtf8(), out);
    if (ok)
        *ok = good;
    return good ? out : QByteArray();
}

QByteArray EncodeLossy(const QString &text) {
    Converter conv("CP932", "UTF-8");
    const QString mapped = MapLookAlikes(text);
    QByteArray out;
    if (conv.Convert(mapped.toUtf8(), out))
        return out;
    // Slow path: one code point at a time.
    QByteArray result;
    QByteArray piece;
    for (qsizetype i = 0; i < mapped.size();) {
        qsizetype len = (mapped.at(i).isHighSurrogate() && i + 1 < mapped.size()) ? 2 : 1;
        if (conv.Convert(mapped.mid(i, len).toUtf8(), piece))
            result += piece;
        else
            result += kSjisQuestion;
        i += len;
    }
    return result;
}

QString Decode(const QByteArray &bytes, bool *ok) {
    if (IsAscii(bytes)) {
        if (ok)
            *ok = true;
        return QString::fromLatin1(bytes);
    }
    Converter conv("UTF-8", "CP932");
    QByteArray out;
    const bool good = conv.Convert(bytes, out);
    if (ok)
        *ok = good;
    return good ? QString::fromUtf8(out) : QString();
}

QString DecodeLossy(const QByteArray &bytes) {
    Converter conv("UTF-8", "CP932");
    QByteArray out;
    if (conv.Convert(bytes, out))
        return QString::fromUtf8(out);
    QString result;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        qsizetype len = (IsLeadByte(c) && i + 1 < bytes.size()) ? 2 : 1;
        if (conv.Convert(bytes.mid(i, len), out))
            result += QString::fromUtf8(out);
        else
            result += QChar(0xFF1F);
        i += len;
    }
    return result;
}

} // namespace Sjis
