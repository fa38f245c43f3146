// IniFile: the marker "quodex.ini" that says a directory belongs to the
// edition. Written form, byte for byte (no line end after the last line):
//   [general]
//   version = 1
//   project = varimund
// The reader takes lines simplified; the section header "[general]" in any
// case, keys case-sensitive, a line counts only when "=" splits it into
// exactly two parts, the last occurrence of a key wins, and any other
// bracketed line ends the section until "[general]" comes again.
//
// Invariant: `version`, `project` and `unreadable` describe the last `read`
// or the last successful `write`; "unset" stands for a missing file or key. An empty
// directory path means no directory: nothing is read or written.
#pragma once

#include <QObject>
#include <QString>

class QTextStream;

class IniFile : public QObject
{
    Q_OBJECT

public:
    static const QString fileName;

    // Reads the marker of `dir` at once.
    explicit IniFile(const QString &dir);

    // Reads the marker of `dir`; emits dirInfoChanged() also when there is none.
    void read(QString dir);
    // Replaces the marker of `dir` with the valid one. When it cannot be
    // written the old file stays whole and the values stay as they were.
    // Returns true iff the marker was written.
    bool write(const QString &dir);
    // Returns true iff the values read are the expected version and project.
    bool isValid() const;
    // Returns what keeps the directory from being valid, as it reads after
    // the directory's path: "does not exist", "is not a directory", "has no
    // quodex.ini", that the marker cannot be read and why, or what it names;
    // empty iff valid.
    QString problem() const;

    // Returns the path of the directory last read or written, with forward
    // slashes; empty for none.
    QString dirPath() const;
    QString markerPath() const;
    QString versionRead() const { return version; }
    QString projectRead() const { return project; }

signals:
    void dirInfoChanged();

private:
    void parse(QTextStream &stream);

    const QString expectedVersion;
    const QString expectedProject;
    QString dir;
    // Why the last read found no marker to parse; empty when it parsed one.
    QString unreadable;
    QString version;
    QString project;
};
