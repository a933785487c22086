#include "platform/IniFile.h"

#include <QFile>

#include "platform/AtomicSave.h"
#include "platform/Sjis.h"

TIniFile::TIniFile(const QString &fileName) : fileName_(fileName) {}

bool TIniFile::Load(QString *error) {
    sections_.clear();
    QFile in(fileName_);
    if (!in.exists())
        return true;
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName_, in.errorString());
        return false;
    }
    SetText(Sjis::DecodeLossy(in.readAll()));
    return true;
}

bool TIniFile::Save(QString *error) const {
    return AtomicSave::Write(fileName_, Sjis::EncodeLossy(Text()), error);
}

void TIniFile::SetText(const QString &text) {
    sections_.clear();
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (s.endsWith(QLatin1Char('\n')))
        s.chop(1);
    if (s.isEmpty())
        return;
    qsizetype current = -1;
    for (const QString &raw : s.split(QLatin1Char('\n'))) {
        const QString t = raw.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            const QString name = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
            // A repeated section adds to the first of its name, as lookups only see that one.
            current = -1;
            for (qsizetype i = 0; i < sections_.size(); ++i) {
                if (sections_[i].header && sections_[i].name.compare(name, Qt::CaseInsensitive) == 0)
                    current = i;
            }
            if (current < 0) {
                sections_.append(Section{name, true, {}});
                current = sections_.size() - 1;
            }
            continue;
        }
        if (current < 0) {
            sections_.append(Section{QString(), false, {}});
            current = 0;
        }
        Section &target = sections_[current];
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (target.header && eq > 0 && !t.startsWith(QLatin1Char(';'))) {
            const QString key = t.left(eq).trimmed();
            if (FindKey(target, key) >= 0)
                continue; // the first of a repeated key wins
            AppendKey(target, key, t.mid(eq + 1).trimmed());
        } else {
            target.lines.append(Line{raw, QString(), QString()});
        }
    }
}

QString TIniFile::Text() const {
    QString out;
    for (const Section &sec : sections_) {
        if (sec.header)
            out += QLatin1Char('[') + sec.name + QStringLiteral("]\r\n");
        for (const Line &line : sec.lines) {
            if (line.key.isEmpty())
                out += line.raw;
            else
                out += line.key + QLatin1Char('=') + line.value;
            out += QStringLiteral("\r\n");
        }
    }
    return out;
}

TIniFile::Section *TIniFile::FindSection(const QString &name) {
    for (Section &sec : sections_) {
        if (sec.header && sec.name.compare(name, Qt::CaseInsensitive) == 0)
            return &sec;
    }
    return nullptr;
}

const TIniFile::Section *TIniFile::FindSection(const QString &name) const {
    return const_cast<TIniFile *>(this)->FindSection(name);
}

qsizetype TIniFile::FindKey(const Section &section, const QString &key) {
    for (qsizetype i = 0; i < section.lines.size(); ++i) {
        if (!section.lines[i].key.isEmpty() && section.lines[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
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
    return at >= 0 ? sec->lines[at].value : def;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value) {
    Section *sec = FindSection(section);
    if (!sec) {
        sections_.append(Section{section, true, {}});
        sec = &sections_.last();
    }
    // Line breaks would split the value into lines of their own.
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    v = v.trimmed();
    const qsizetype at = FindKey(*sec, key);
    if (at >= 0)
        sec->lines[at].value = v;
    else
        AppendKey(*sec, key, v);
}

void TIniFile::AppendKey(Section &section, const QString &key, const QString &value) {
    // Before any trailing blank lines, so they stay between the sections.
    qsizetype at = section.lines.size();
    while (at > 0 && section.lines[at - 1].key.isEmpty() && section.lines[at - 1].raw.trimmed().isEmpty())
        --at;
    section.lines.insert(at, Line{QString(), key, value});
}

void TIniFile::DeleteKey(const QString &section, const QString &key) {
    Section *sec = FindSection(section);
    if (!sec)
        return;
    const qsizetype at = FindKey(*sec, key);
    if (at >= 0)
        sec->lines.removeAt(at);
}

void TIniFile::EraseSection(const QString &section) {
    for (qsizetype i = 0; i < sections_.size(); ++i) {
        if (sections_[i].header && sections_[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            sections_.removeAt(i);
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
            if (!line.key.isEmpty())
                out << line.key;
        }
    }
    return out;
}
