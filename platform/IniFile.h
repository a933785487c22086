#pragma once
// An ini file with the platform's ini semantics: "[Section]" lines and "Key=Value"
// lines; sections and keys compared without regard to case; values trimmed; the order
// of sections and keys, unknown keys and other lines kept as they were. The file is
// Shift-JIS (CP932) with CR LF and is written as a whole, atomically. A missing file
// reads as empty. Every line that is not changed keeps its exact bytes, also bytes that
// are not CP932 (they read as "？"); only a key whose value is set to another text is
// written anew. Sections and keys are found through an index, so reading a file and
// looking its keys up take time in proportion to its size.
#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

class TIniFile {
public:
    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return fileName_; }

    // Reads the file; a missing file gives an empty one. False with *error when the file
    // exists but cannot be read (the contents are then empty).
    bool Load(QString *error = nullptr);
    // Writes every section and line; false with *error on failure (the old file stays).
    bool Save(QString *error = nullptr) const;

    // The lines of the last Load or SetText (1-based) that are no settings: bytes that are
    // not CP932 text, control characters, or text that is neither a section, a key, a
    // comment nor blank. Such lines are kept as they are.
    const QList<int> &UnreadableLines() const { return unreadable_; }
    // True when there is no key in any section.
    bool HasNoSettings() const;

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    // The trimmed value, or def when the key is absent.
    QString ReadString(const QString &section, const QString &key, const QString &def = QString()) const;
    // Sets a key: in place when present, else at the end of its section (a new section
    // goes at the end of the file).
    void WriteString(const QString &section, const QString &key, const QString &value);
    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);

    QStringList Sections() const;
    QStringList Keys(const QString &section) const;

    // The whole file as it would be saved (CR LF line ends), as bytes and as text.
    QByteArray Bytes() const;
    QString Text() const;
    void SetBytes(const QByteArray &bytes);
    void SetText(const QString &text);

private:
    // A key line of ASCII bytes keeps its key and value as places in raw and makes their
    // text only when asked; other key lines (and keys set anew) keep their text.
    struct Line {
        QByteArray raw; // the line's bytes as read; empty once a key line is set anew
        QString text;   // the key followed by the value, unless they are kept in raw
        qint32 keyAt = 0, keyLength = 0; // the key's place in raw or text; 0: no key
        qint32 valueAt = 0, valueLength = 0;
        bool inRaw = false; // the key and value are places in raw
    };
    // A case-folded key by which a key line is found: the key's ASCII bytes (folded as
    // they are compared and hashed) or a folded text, and its hash, made once.
    struct FoldedKey {
        explicit FoldedKey(QLatin1StringView asciiKey);
        explicit FoldedKey(QString foldedText);
        // Whether this is the folded form of a key's ASCII bytes or the same folded text.
        bool SameText(QLatin1StringView asciiKey) const;
        bool SameText(const QString &foldedText) const;

        QLatin1StringView ascii;
        QString text; // used when ascii is null
        size_t hash = 0;
    };
    // A key line in a section's index: its key's hash (the low half) and its place in lines
    // (-1: a free slot). The index is a table of open addressing, at most half full, so
    // that a section of many keys stays small in memory; the keys themselves are compared
    // in the lines. (Lines past 2^31 would take far more memory than any machine has.)
    struct KeySlot {
        quint32 hash = 0;
        qint32 line = -1;
    };
    struct Section {
        QString name;
        QByteArray raw;     // the header line's bytes
        bool header = true; // false for the lines before the first section
        QList<Line> lines;
        // Every key line by its folded key; rebuilt when a line was removed.
        mutable QList<KeySlot> keys;
        mutable qsizetype keyCount = 0;
        mutable bool keysStale = false;
    };

    static bool IsKey(const Line &line) { return line.keyLength > 0; }
    static Line TextLine(const QByteArray &raw, const QString &key, const QString &value);
    static QString KeyOf(const Line &line);
    static QString ValueOf(const Line &line);
    static FoldedKey FoldedKeyOf(const Line &line);

    Section *FindSection(const QString &name);
    const Section *FindSection(const QString &name) const;
    Section &AddSection(const QString &name, const QByteArray &raw);
    void IndexSections();
    static qsizetype FindKey(const Section &section, const QString &key);
    static qsizetype FindFolded(const Section &section, const FoldedKey &folded);
    // The slot of a key in the section's index: its own, or the free one it would take.
    static qsizetype SlotOf(const Section &section, const FoldedKey &folded);
    // Adds a key's line to the index unless the key is there; the line the key has.
    static qsizetype IndexKey(const Section &section, const FoldedKey &folded, qsizetype line);
    static void AppendKey(Section &section, Line line);

    QString fileName_;
    QByteArray source_; // the bytes of the last SetBytes, which the lines read view
    QList<Section> sections_;
    // The case-folded name of each section with a header and its place in sections_.
    QHash<QString, qsizetype> sectionIndex_;
    // The name last asked for and its place in sections_ (-1: none); null when the index
    // changed since.
    mutable QString lastSection_;
    mutable qsizetype lastSectionAt_ = -1;
    QList<int> unreadable_;
};
