#pragma once
// One odds or payout text file ("db/JRA/O1.DAT", "db/NAR/HR.DAT", ...) held in memory:
// its lines (records without their CR LF) are loaded once, changed in place and written
// back once, as a whole, through an atomic save (temporary file renamed into place).
#include <QByteArray>
#include <QList>
#include <QString>

class TDatLines {
public:
    // Makes path the loaded file: the lines of another file are saved first when they
    // changed, then path is read (a missing file has no lines). Throws
    // std::runtime_error when a file cannot be read or written.
    void Select(const QString &path);
    // Writes the lines to the loaded file when they changed since the load or the last
    // save. Throws std::runtime_error on failure (the file stays as it was).
    void Save();
    // Forgets the loaded file and its lines (unsaved changes are dropped).
    void Clear();

    const QString &Path() const { return path_; }
    bool IsLoaded() const { return !path_.isEmpty(); }
    bool Changed() const { return changed_; }

    QList<QByteArray> &Lines() { return lines_; }
    const QList<QByteArray> &Lines() const { return lines_; }
    void MarkChanged() { changed_ = true; }

private:
    QString path_;
    QList<QByteArray> lines_;
    bool changed_ = false;
};
