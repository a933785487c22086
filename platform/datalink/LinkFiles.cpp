/*
 * Turns the small text files of a component folder into values and back. ReadSettings reads
 * link.ini once and runs the same bytes through two readers: TLinkIni::Parse for version and step,
 * FaultLines with ParseFaultRule for the fault script. A malformed version, step or fault line
 * goes to the problems list and does not stop the reading. TLinkIni keeps its sections and keys in
 * file order, so a round of Load, SetValue and Save preserves that order. The other functions
 * check names, split record files and draw silks pictures, and share no state.
 */
#include "platform/datalink/LinkFiles.h"

#include "platform/AppPaths.h"
#include "platform/Sjis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace LinkFiles {

QString RootDir(const char *variable, const QString &defaultName) {
    const QString env = qEnvironmentVariable(variable);
    // A variable set to an empty text counts as unset. A relative folder is resolved against the
    // current directory, so later changes of that directory do not move the root.
    if (!env.isEmpty())
        return QDir::cleanPath(QDir(env).absolutePath());
    return AppPaths::Path(QStringLiteral("components/") + defaultName);
}

QString JVLinkRoot() { return RootDir(kJVLinkDirVariable, QStringLiteral("jvlink")); }
QString NVLinkRoot() { return RootDir(kNVLinkDirVariable, QStringLiteral("nvlink")); }

bool IsInstalled(const QString &root) {
    return !root.isEmpty() && QFileInfo(root + QStringLiteral("/link.ini")).isFile();
}

// ---------------------------------------------------------------------------------------

TLinkIni TLinkIni::Load(const QString &path, bool *ok) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return TLinkIni();
    }
    if (ok)
        *ok = true;
    return Parse(file.readAll());
}

TLinkIni TLinkIni::Parse(const QByteArray &bytes) {
    bool strict = false;
    QString text = Sjis::Decode(bytes, &strict);
    // Bytes that do not decode strictly still yield a model: the whole text is decoded again with
    // the lossy decoder instead of being refused.
    if (!strict)
        text = Sjis::DecodeLossy(bytes);
    TLinkIni ini;
    Section *current = nullptr;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            ini.sections_.append(Section{line.mid(1, line.size() - 2).trimmed(), {}});
            // Appending can move the list's elements, so the pointer is taken again after each
            // append and must not be kept across one.
            current = &ini.sections_.last();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Drops lines without "=" (-1) and with an empty key (0). Only the first "=" splits, so
        // "a=b=c" gives key "a" and value "b=c".
        if (eq <= 0)
            continue;
        // Keys ahead of the first header go into a section with an empty name, which Value finds
        // under an empty section text.
        if (!current) {
            ini.sections_.append(Section{QString(), {}});
            current = &ini.sections_.last();
        }
        current->values.append({line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed()});
    }
    return ini;
}

// The first match wins. Parse does not merge repeated headers, so the keys of a second section
// with the same name stay in the model but are not reached from here.
const TLinkIni::Section *TLinkIni::Find(const QString &section, bool exact) const {
    for (const Section &s : sections_) {
        if (exact ? s.name == section : s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

TLinkIni::Section *TLinkIni::Find(const QString &section, bool exact) {
    return const_cast<Section *>(static_cast<const TLinkIni *>(this)->Find(section, exact));
}

QString TLinkIni::Value(const QString &section, const QString &key, const QString &def, bool exact) const {
    const Section *s = Find(section, exact);
    if (!s)
        return def;
    const QString k = key.toLower();
    for (const auto &kv : s->values) {
        if (kv.first == k)
            return kv.second;
    }
    return def;
}

bool TLinkIni::HasSection(const QString &section, bool exact) const { return Find(section, exact) != nullptr; }

// Changes the first entry with the key, the same one that Value returns, and creates the section
// or key at the end when it is absent. The value is stored as given; it is trimmed only when the
// text is parsed again.
void TLinkIni::SetValue(const QString &section, const QString &key, const QString &value, bool exact) {
    Section *s = Find(section, exact);
    if (!s) {
        sections_.append(Section{section, {}});
        s = &sections_.last();
    }
    const QString k = key.toLower();
    for (auto &kv : s->values) {
        if (kv.first == k) {
            kv.second = value;
            return;
        }
    }
    s->values.append({k, value});
}

QByteArray TLinkIni::Serialize() const {
    QByteArray out;
    for (const Section &s : sections_) {
        // Only a section with neither name nor values is left out. Nameless keys are written under
        // "[]", which Parse reads back as an empty name. Comment lines never enter the model, so
        // rewriting a file drops them.
        if (!s.name.isEmpty() || !s.values.isEmpty())
            out += Sjis::EncodeLossy(QLatin1Char('[') + s.name + QLatin1Char(']')) + "\r\n";
        for (const auto &kv : s.values)
            out += Sjis::EncodeLossy(kv.first + QLatin1Char('=') + kv.second) + "\r\n";
    }
    return out;
}

bool TLinkIni::Save(const QString &path) const {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    const QByteArray bytes = Serialize();
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed open,
    // a short write or a failed commit leaves the old file as it was.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

// ---------------------------------------------------------------------------------------

std::optional<TFaultRule> ParseFaultRule(const QString &key, const QString &value) {
    TFaultRule rule;
    QString head = key.trimmed();
    // The key is taken apart from the right: "JVOpen:RCOV@1" first gives nth 1, then filter
    // "RCOV", then operation "JVOpen". With the value "-504" the rule's code becomes -504.
    const qsizetype at = head.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        bool ok = false;
        rule.nth = head.mid(at + 1).trimmed().toInt(&ok);
        // 0 is refused because nth 0 already stands for every matching call.
        if (!ok || rule.nth < 1)
            return std::nullopt;
        head = head.left(at).trimmed();
    }
    const qsizetype colon = head.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        rule.filter = head.mid(colon + 1).trimmed();
        head = head.left(colon).trimmed();
        // "JVOpen:" is malformed rather than unfiltered, since an empty filter in the rule matches
        // anything.
        if (rule.filter.isEmpty())
            return std::nullopt;
    }
    if (head.isEmpty())
        return std::nullopt;
    rule.operation = head;
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("throw"), Qt::CaseInsensitive) == 0) {
        rule.raise = true;
        return rule;
    }
    bool ok = false;
    rule.code = v.toInt(&ok);
    // An empty value also ends here, which is how a fault line without "=" gets rejected.
    if (!ok)
        return std::nullopt;
    return rule;
}

namespace {

// The [faults] keys keep the case of the operation names, so they are read from the raw
// lines rather than from the lower-cased ini model.
QList<QPair<QString, QString>> FaultLines(const QByteArray &bytes) {
    QList<QPair<QString, QString>> lines;
    bool inFaults = false;
    for (QString line : Sjis::DecodeLossy(bytes).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inFaults = line.compare(QLatin1String("[faults]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" is passed on with an empty value instead of being skipped, so that
        // ReadSettings can report it: "JVRead" shows up among the problems as "JVRead=".
        if (inFaults)
            lines.append({eq < 0 ? line : line.left(eq), eq < 0 ? QString() : line.mid(eq + 1)});
    }
    return lines;
}

} // namespace

TLinkSettings ReadSettings(const QString &root) {
    TLinkSettings settings;
    QFile file(root + QStringLiteral("/link.ini"));
    // An unreadable file gives the defaults and no problem entry; IsInstalled is the check for
    // presence.
    if (!file.open(QIODevice::ReadOnly))
        return settings;
    const QByteArray bytes = file.readAll();
    const TLinkIni ini = TLinkIni::Parse(bytes);
    const QString version = ini.Value(QStringLiteral("link"), QStringLiteral("version"));
    if (!version.isEmpty()) {
        if (version.size() == 4 && std::all_of(version.begin(), version.end(), [](QChar c) { return c.isDigit(); }))
            settings.version = version;
        else
            settings.problems << QStringLiteral("version=") + version;
    }
    const QString step = ini.Value(QStringLiteral("download"), QStringLiteral("step"));
    if (!step.isEmpty()) {
        bool ok = false;
        const int n = step.toInt(&ok);
        // A negative or non-numeric step keeps the default 0 and is listed as a problem.
        if (ok && n >= 0)
            settings.downloadStep = n;
        else
            settings.problems << QStringLiteral("step=") + step;
    }
    for (const auto &line : FaultLines(bytes)) {
        if (const auto rule = ParseFaultRule(line.first, line.second))
            settings.faults.append(*rule);
        else
            settings.problems << line.first + QLatin1Char('=') + line.second;
    }
    return settings;
}

// ---------------------------------------------------------------------------------------

QByteArray MakeSilksBitmap(const QByteArray &colour) {
    // FNV-1a: the same colour text always gives the same picture.
    quint32 hash = 2166136261u;
    for (char c : colour) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    const int width = 40;
    const int height = 50;
    const int rowBytes = width * 3; // a multiple of 4: no padding
    const quint32 imageSize = static_cast<quint32>(rowBytes * height);
    QByteArray bmp;
    // BMP numbers are little-endian, low byte first: put16(0x1234) appends 34 12. put32 sends the
    // low half first for the same reason.
    auto put16 = [&bmp](quint32 v) { bmp.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    auto put32 = [&put16](quint32 v) { put16(v & 0xffff); put16(v >> 16); };
    bmp.append("BM");
    // The pixels start after 14 bytes of file header and 40 of picture header, hence 54. With 40 *
    // 3 = 120 bytes a row and 50 rows the picture takes 6000 bytes and the file 6054.
    put32(54 + imageSize);
    put32(0);
    put32(54);
    put32(40);
    put32(width);
    put32(height);
    put16(1);
    put16(24);
    put32(0);
    put32(imageSize);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    // Pixels are stored blue, green, red. The body takes the low three bytes of the hash. The
    // sleeve inverts the body's red for its blue and the body's blue for its red, and takes its
    // green from the top byte.
    const unsigned char body[3] = {static_cast<unsigned char>(hash), static_cast<unsigned char>(hash >> 8),
                                   static_cast<unsigned char>(hash >> 16)};
    const unsigned char sleeve[3] = {static_cast<unsigned char>(255 - body[2]), static_cast<unsigned char>(hash >> 24),
                                     static_cast<unsigned char>(255 - body[0])};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A positive height stores the rows bottom-up, so y > 25 is the upper part of the
            // picture. Sleeves cover the outer 8 columns on both sides there.
            const bool isSleeve = (x < 8 || x >= width - 8) && y > height / 2;
            // Bands of 6 rows (0 to 5, 12 to 17 and so on) take the sleeve colour, but only when
            // the hash is odd.
            const bool isStripe = ((y / 6) % 2 == 0) && (hash & 1u);
            const unsigned char *c = (isSleeve || isStripe) ? sleeve : body;
            bmp.append(char(c[0])).append(char(c[1])).append(char(c[2]));
        }
    }
    return bmp;
}

// Hex digits turn any colour bytes into a plain ASCII name: the bytes 8A 4F give "8A4F.bmp".
QString SilksFileName(const QByteArray &colour) {
    return QString::fromLatin1(colour.toHex().toUpper()) + QStringLiteral(".bmp");
}

// Explicit ranges keep out lower case, non-ASCII letters, dots and slashes, so the text can serve
// as a single folder name.
bool IsValidSpec(const QString &spec) {
    return spec.size() == 4 && std::all_of(spec.begin(), spec.end(), [](QChar c) {
               return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
           });
}

bool IsValidKey(const QString &key) {
    return !key.isEmpty() && key.size() <= 32 && std::all_of(key.begin(), key.end(), [](QChar c) {
               return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
           });
}

// Line ends are normalised: "A\r\n\nB" gives "A\r\n" and "B\r\n". The last line needs no line feed
// of its own, but gets CR LF like the others.
QList<QByteArray> SplitRecords(const QByteArray &bytes) {
    QList<QByteArray> records;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // Taking the size as the end puts start beyond it below, which ends the loop.
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            records.append(line + "\r\n");
        start = end + 1;
    }
    return records;
}

} // namespace LinkFiles
