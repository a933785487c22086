#include "platform/IniFile.h"

#include <QFile>
#include <QStringView>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "platform/AtomicSave.h"
#include "platform/Sjis.h"

TIniFile::TIniFile(const QString &fileName) : fileName_(fileName) {}

bool TIniFile::Load(QString *error) {
    sections_.clear();
    sectionIndex_.clear();
    lastSection_ = QString();
    unreadable_.clear();
    QFile in(fileName_);
    if (!in.exists())
        return true;
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName_, in.errorString());
        return false;
    }
    SetBytes(in.readAll());
    return true;
}

bool TIniFile::Save(QString *error) const { return AtomicSave::Write(fileName_, Bytes(), error); }

bool TIniFile::HasNoSettings() const {
    for (const Section &sec : sections_) {
        for (const Line &line : sec.lines) {
            if (sec.header && IsKey(line))
                return false;
        }
    }
    return true;
}

namespace {

// The case-folded text by which sections and keys are found. Folding changes no ASCII
// character but A to Z, so an ASCII text is folded without the Unicode tables.
QString Folded(const QString &text) {
    const QChar *chars = text.constData();
    const qsizetype size = text.size();
    bool upper = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        if (c >= 0x80)
            return text.toCaseFolded();
        upper = upper || (c >= u'A' && c <= u'Z');
    }
    if (!upper)
        return text;
    QString out(size, Qt::Uninitialized);
    QChar *to = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        to[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c);
    }
    return out;
}

// The text of a line's part, from its CP932 text or its ASCII bytes.
QString ToString(QStringView t) { return t.toString(); }
QString ToString(QLatin1StringView t) { return QString(t); }

char16_t FoldedAscii(char c) { return char16_t(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

// Whether a text is the folded form of ASCII bytes of the same length.
bool SameFolded(QLatin1StringView ascii, const QString &text) {
    // Keys that differ mostly differ at their ends (numbered keys).
    for (qsizetype i = ascii.size() - 1; i >= 0; --i) {
        if (FoldedAscii(ascii.at(i).toLatin1()) != text.at(i).unicode())
            return false;
    }
    return true;
}

// The hash of a folded text, seeded as Qt seeds its own hashes, so that no file can be
// made whose keys all meet in one place of the index.
size_t HashFolded(QStringView folded) { return qHash(folded, QHashSeed::globalSeed()); }

} // namespace

TIniFile::FoldedKey::FoldedKey(QLatin1StringView asciiKey) : ascii(asciiKey) {
    // Hashed as the folded text it reads as, so both forms of one key hash alike.
    constexpr qsizetype kShort = 64;
    if (ascii.size() > kShort) {
        hash = HashFolded(Folded(QString(ascii)));
        return;
    }
    char16_t units[kShort];
    for (qsizetype i = 0; i < ascii.size(); ++i)
        units[i] = FoldedAscii(ascii.at(i).toLatin1());
    hash = HashFolded(QStringView(units, ascii.size()));
}

TIniFile::FoldedKey::FoldedKey(QString foldedText) : text(std::move(foldedText)), hash(HashFolded(text)) {}

bool TIniFile::FoldedKey::SameText(QLatin1StringView asciiKey) const {
    if (!ascii.isNull())
        return ascii.size() == asciiKey.size() && ascii.compare(asciiKey, Qt::CaseInsensitive) == 0;
    return text.size() == asciiKey.size() && SameFolded(asciiKey, text);
}

bool TIniFile::FoldedKey::SameText(const QString &foldedText) const {
    if (!ascii.isNull())
        return ascii.size() == foldedText.size() && SameFolded(ascii, foldedText);
    return text == foldedText;
}

TIniFile::Line TIniFile::TextLine(const QByteArray &raw, const QString &key, const QString &value) {
    return Line{raw, key + value, 0, qint32(key.size()), qint32(key.size()), qint32(value.size()), false};
}

QString TIniFile::KeyOf(const Line &line) {
    return line.inRaw ? QString(QLatin1StringView(line.raw.constData() + line.keyAt, line.keyLength))
                      : line.text.left(line.keyLength);
}

QString TIniFile::ValueOf(const Line &line) {
    return line.inRaw ? QString(QLatin1StringView(line.raw.constData() + line.valueAt, line.valueLength))
                      : line.text.mid(line.valueAt, line.valueLength);
}

TIniFile::FoldedKey TIniFile::FoldedKeyOf(const Line &line) {
    if (line.inRaw)
        return FoldedKey(QLatin1StringView(line.raw.constData() + line.keyAt, line.keyLength));
    return FoldedKey(Folded(KeyOf(line)));
}

void TIniFile::SetBytes(const QByteArray &bytes) {
    sections_.clear();
    sectionIndex_.clear();
    lastSection_ = QString();
    unreadable_.clear();
    qsizetype current = -1;
    bool merging = false; // inside a repeated section, whose keys join the first one's
    int number = 0;

    // One line, trimmed: a section header, a key, or a line kept as it stands.
    const auto read = [&](auto t, const QByteArray &raw) {
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            const QString name = ToString(t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed());
            // A repeated section adds to the first of its name, as lookups only see that one.
            current = sectionIndex_.value(Folded(name), -1);
            merging = current >= 0;
            if (current < 0) {
                AddSection(name, raw);
                current = sections_.size() - 1;
            }
            return;
        }
        if (current < 0) {
            sections_.append(Section{QString(), QByteArray(), false, {}, {}, false});
            current = 0;
        }
        Section &target = sections_[current];
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        const bool comment = t.isEmpty() || t.startsWith(QLatin1Char(';'));
        if (target.header && eq > 0 && !comment) {
            const auto key = t.left(eq).trimmed();
            const auto value = t.mid(eq + 1).trimmed();
            Line line;
            // ASCII bytes are kept as places in raw; their text is made when asked for.
            if constexpr (std::is_same_v<decltype(t), QLatin1StringView>) {
                if (raw.size() <= std::numeric_limits<qint32>::max()) {
                    line = Line{raw, QString(), qint32(key.data() - raw.constData()), qint32(key.size()),
                                value.isEmpty() ? 0 : qint32(value.data() - raw.constData()), qint32(value.size()),
                                true};
                }
            }
            if (!line.inRaw)
                line = TextLine(raw, ToString(key), ToString(value));
            // The first of a repeated key wins; the others stay as lines of their own.
            FoldedKey folded = FoldedKeyOf(line);
            if (merging) {
                if (FindFolded(target, folded) >= 0)
                    target.lines.append(Line{raw, QString()});
                else
                    AppendKey(target, std::move(line));
                return;
            }
            // One probe of the index both finds a repeated key and adds a new one.
            if (IndexKey(target, folded, target.lines.size()) != target.lines.size())
                line = Line{raw, QString()};
            target.lines.append(std::move(line));
            return;
        }
        if (!comment && (unreadable_.isEmpty() || unreadable_.last() != number))
            unreadable_.append(number);
        target.lines.append(Line{raw, QString()});
    };

    // The lines' bytes are views of the file's bytes, held here and never changed, which
    // outlive them: they are replaced only here, after the lines were cleared. Bytes that
    // Qt owns are shared (whoever changes them gets a copy of their own); bytes that it
    // does not own (fromRawData) are copied, as their owner may change or free them.
    source_ = bytes;
    if (!source_.data_ptr().isMutable())
        source_.detach();
    // A line break is CR LF, CR or LF; CP932 never uses these bytes inside a character.
    const char *data = source_.constData();
    const qsizetype size = source_.size();
    qsizetype from = 0;
    while (from < size) {
        ++number;
        qsizetype end = from;
        bool ascii = true;
        bool control = false;
        for (; end < size; ++end) {
            const auto u = static_cast<unsigned char>(data[end]);
            if (u == '\r' || u == '\n')
                break;
            if (u >= 0x80)
                ascii = false;
            else if ((u < 0x20 && u != '\t') || u == 0x7F)
                control = true;
        }
        const QByteArray raw = QByteArray::fromRawData(data + from, end - from);
        from = end + (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n' ? 2 : 1);
        // ASCII reads the same in CP932: only other lines need the converter.
        if (ascii) {
            if (control)
                unreadable_.append(number);
            read(QLatin1StringView(raw).trimmed(), raw);
            continue;
        }
        bool ok = true;
        QString text = Sjis::Decode(raw, &ok);
        if (!ok)
            text = Sjis::DecodeLossy(raw);
        // A line with bytes that are not CP932 text is still read (lossily) for what it
        // is, and reported; its bytes stay as they are unless its key is set anew.
        if (!ok || control)
            unreadable_.append(number);
        read(QStringView(text).trimmed(), raw);
    }
}

void TIniFile::SetText(const QString &text) { SetBytes(Sjis::EncodeLossy(text)); }

QByteArray TIniFile::Bytes() const {
    qsizetype size = 0;
    for (const Section &sec : sections_) {
        size += sec.raw.size() + 2;
        for (const Line &line : sec.lines)
            size += line.raw.size() + 2;
    }
    // Copied straight into place: a file's lines are many and most are short. Lines made
    // anew were not counted and make room as they come.
    QByteArray out(size, Qt::Uninitialized);
    char *to = out.data();
    qsizetype used = 0;
    const auto put = [&](const QByteArray &bytes) {
        if (used + bytes.size() + 2 > out.size()) {
            out.resize(qMax(out.size() * 2, used + bytes.size() + 2));
            to = out.data();
        }
        if (!bytes.isEmpty())
            std::memcpy(to + used, bytes.constData(), size_t(bytes.size()));
        used += bytes.size();
        to[used++] = '\r';
        to[used++] = '\n';
    };
    for (const Section &sec : sections_) {
        if (sec.header)
            put(sec.raw.isEmpty() ? Sjis::EncodeLossy(QLatin1Char('[') + sec.name + QLatin1Char(']')) : sec.raw);
        for (const Line &line : sec.lines) {
            if (!line.raw.isEmpty() || !IsKey(line))
                put(line.raw);
            else
                put(Sjis::EncodeLossy(KeyOf(line) + QLatin1Char('=') + ValueOf(line)));
        }
    }
    out.resize(used);
    return out;
}

QString TIniFile::Text() const { return Sjis::DecodeLossy(Bytes()); }

TIniFile::Section *TIniFile::FindSection(const QString &name) {
    // Keys are read and written section by section: the last name asked is asked again.
    if (lastSection_.isNull() || name != lastSection_) {
        lastSectionAt_ = sectionIndex_.value(Folded(name), -1);
        lastSection_ = name.isNull() ? QStringLiteral("") : name;
    }
    return lastSectionAt_ >= 0 ? &sections_[lastSectionAt_] : nullptr;
}

const TIniFile::Section *TIniFile::FindSection(const QString &name) const {
    return const_cast<TIniFile *>(this)->FindSection(name);
}

TIniFile::Section &TIniFile::AddSection(const QString &name, const QByteArray &raw) {
    sections_.append(Section{name, raw, true, {}, {}, false});
    sectionIndex_.insert(Folded(name), sections_.size() - 1);
    lastSection_ = QString();
    return sections_.last();
}

void TIniFile::IndexSections() {
    sectionIndex_.clear();
    lastSection_ = QString();
    for (qsizetype i = 0; i < sections_.size(); ++i) {
        if (sections_[i].header)
            sectionIndex_.insert(Folded(sections_[i].name), i);
    }
}

qsizetype TIniFile::FindKey(const Section &section, const QString &key) {
    return FindFolded(section, FoldedKey(Folded(key)));
}

qsizetype TIniFile::FindFolded(const Section &section, const FoldedKey &folded) {
    if (section.keysStale) {
        section.keys.clear();
        section.keyCount = 0;
        for (qsizetype i = 0; i < section.lines.size(); ++i) {
            if (IsKey(section.lines[i]))
                IndexKey(section, FoldedKeyOf(section.lines[i]), i);
        }
        section.keysStale = false;
    }
    if (section.keys.isEmpty())
        return -1;
    return section.keys.at(SlotOf(section, folded)).line;
}

qsizetype TIniFile::SlotOf(const Section &section, const FoldedKey &folded) {
    const qsizetype mask = section.keys.size() - 1;
    for (qsizetype at = qsizetype(folded.hash) & mask;; at = (at + 1) & mask) {
        const KeySlot &slot = section.keys.at(at);
        if (slot.line < 0)
            return at;
        if (slot.hash != quint32(folded.hash))
            continue;
        const Line &line = section.lines.at(slot.line);
        if (line.inRaw ? folded.SameText(QLatin1StringView(line.raw.constData() + line.keyAt, line.keyLength))
                       : folded.SameText(Folded(KeyOf(line))))
            return at;
    }
}

qsizetype TIniFile::IndexKey(const Section &section, const FoldedKey &folded, qsizetype line) {
    // At most half full: grown to twice its size, every key moved to its new place.
    if ((section.keyCount + 1) * 2 > section.keys.size()) {
        const QList<KeySlot> old = std::exchange(section.keys, QList<KeySlot>(qMax<qsizetype>(16, section.keys.size() * 2)));
        const qsizetype mask = section.keys.size() - 1;
        for (const KeySlot &slot : old) {
            if (slot.line < 0)
                continue;
            qsizetype at = qsizetype(slot.hash) & mask;
            while (section.keys[at].line >= 0)
                at = (at + 1) & mask;
            section.keys[at] = slot;
        }
    }
    KeySlot &slot = section.keys[SlotOf(section, folded)];
    if (slot.line < 0) {
        slot = KeySlot{quint32(folded.hash), qint32(line)};
        ++section.keyCount;
    }
    return slot.line;
}

bool TIniFile::SectionExists(const QString &section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(const QString &section, const QString &key) const {
    const Section *sec = FindSection(section);
    return sec && FindKey(*sec, key) >= 0;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const {
    const Section *sec = FindSection(section);
    if (!sec)
        return def;
    const qsizetype at = FindKey(*sec, key);
    return at >= 0 ? ValueOf(sec->lines[at]) : def;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value) {
    Section *sec = FindSection(section);
    if (!sec)
        sec = &AddSection(section, QByteArray());
    // Line breaks would split the value into lines of their own.
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    v = v.trimmed();
    const qsizetype at = FindKey(*sec, key);
    if (at >= 0) {
        Line &line = sec->lines[at];
        // The same value keeps the line as it stands, byte for byte.
        if (ValueOf(line) != v)
            line = TextLine(QByteArray(), KeyOf(line), v);
    } else
        AppendKey(*sec, TextLine(QByteArray(), key, v));
}

void TIniFile::AppendKey(Section &section, Line line) {
    // Before any trailing blank lines, so they stay between the sections.
    qsizetype at = section.lines.size();
    while (at > 0 && !IsKey(section.lines[at - 1]) && section.lines[at - 1].raw.trimmed().isEmpty())
        --at;
    // Only blank lines follow: no key line changes its place.
    const FoldedKey folded = FoldedKeyOf(line);
    section.lines.insert(at, std::move(line));
    if (!section.keysStale)
        IndexKey(section, folded, at);
}

void TIniFile::DeleteKey(const QString &section, const QString &key) {
    Section *sec = FindSection(section);
    if (!sec)
        return;
    const qsizetype at = FindKey(*sec, key);
    if (at >= 0) {
        sec->lines.removeAt(at);
        sec->keysStale = true;
    }
}

void TIniFile::EraseSection(const QString &section) {
    for (qsizetype i = 0; i < sections_.size(); ++i) {
        if (sections_[i].header && sections_[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            sections_.removeAt(i);
            IndexSections();
            return;
        }
    }
}

QStringList TIniFile::Sections() const {
    QStringList out;
    for (const Section &sec : sections_) {
        if (sec.header)
            out << sec.name;
    }
    return out;
}

QStringList TIniFile::Keys(const QString &section) const {
    QStringList out;
    if (const Section *sec = FindSection(section)) {
        for (const Line &line : sec->lines) {
            if (IsKey(line))
                out << KeyOf(line);
        }
    }
    return out;
}
