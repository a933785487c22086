// The text codecs every file reader shares: the CP932 codec, comma text and the ini file.
// Oracles: decoding is stable under a round trip; comma text reads back what it wrote and
// ends at a NUL; an ini file read, written and read again holds the same settings, and a
// value written under a key reads back unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <QStringList>

#include "fuzz/support/FuzzSupport.h"
#include "platform/CommaText.h"
#include "platform/IniFile.h"
#include "platform/Sjis.h"

using FuzzSupport::Check;

namespace {

void FuzzSjis(const QByteArray &bytes) {
    bool ok = false;
    const QString text = Sjis::Decode(bytes, &ok);
    if (ok) {
        Check(Sjis::DecodeLossy(bytes) == text, "strict and lossy decoding agree on CP932 bytes");
        bool encoded = false;
        const QByteArray again = Sjis::Encode(text, &encoded);
        Check(encoded, "decoded CP932 text encodes again");
        Check(Sjis::Decode(again) == text, "CP932 round trip keeps the text");
    } else {
        Check(text.isEmpty(), "a failed strict decoding gives no text");
    }
    const QString lossy = Sjis::DecodeLossy(bytes);
    bool encoded = false;
    Sjis::Encode(lossy, &encoded);
    Check(encoded, "lossy decoding gives text that CP932 can hold");
}

void FuzzCommaText(const QString &text) {
    const QStringList items = CommaText::Split(text);
    Check(CommaText::Split(CommaText::Join(items)) == items, "comma text reads back what it wrote",
          CommaText::Join(items));
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        Check(CommaText::Split(text.left(nul)) == items, "a NUL ends the comma text");
}

void FuzzIni(const QByteArray &bytes, const QString &value) {
    TIniFile ini(FuzzSupport::AppDir() + QStringLiteral("/fuzz.ini"));
    ini.SetBytes(bytes);
    TIniFile again(ini.FileName());
    again.SetBytes(ini.Bytes());
    Check(again.Sections() == ini.Sections(), "an ini file written and read again keeps its sections");
    for (const QString &section : ini.Sections()) {
        Check(again.Keys(section) == ini.Keys(section), "an ini file written and read again keeps its keys", section);
        for (const QString &key : ini.Keys(section))
            Check(again.ReadString(section, key) == ini.ReadString(section, key),
                  "an ini file written and read again keeps its values", section + QLatin1Char('/') + key);
    }
    // A value of one line (leading and trailing blanks are not kept by the format).
    QString v = value;
    v.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QChar(0));
    v = v.trimmed();
    bool encodable = false;
    Sjis::Encode(v, &encodable);
    if (!encodable)
        return;
    ini.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Value"), v);
    TIniFile written(ini.FileName());
    written.SetBytes(ini.Bytes());
    Check(written.ReadString(QStringLiteral("Fuzz"), QStringLiteral("Value")) == v, "a written value reads back", v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::AppDir();
    FuzzedDataProvider in(data, size);
    const uint8_t mode = in.ConsumeIntegral<uint8_t>();
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray bytes(rest.data(), qsizetype(rest.size()));
    switch (mode % 3) {
    case 0:
        FuzzSjis(bytes);
        break;
    case 1:
        FuzzCommaText(Sjis::DecodeLossy(bytes));
        FuzzCommaText(QString::fromUtf8(bytes));
        break;
    default: {
        const qsizetype cut = bytes.lastIndexOf('\x01');
        FuzzIni(cut >= 0 ? bytes.left(cut) : bytes, Sjis::DecodeLossy(cut >= 0 ? bytes.mid(cut + 1) : QByteArray()));
        break;
    }
    }
    return 0;
}
