// The exceptions of the data library. Every failure is reported by throwing
// one of these by value; handlers catch `Exception&` and read `message`, the
// whole report. The subclasses only tell where a failure arose:
//   KeyException      - key objects and typed key accessors
//   SpecException     - enum conversions of the schema
//   FrontendException - stores and the directory storage
// The byte-level field access inside key bytes throws `Exception` itself.
//
// A failure met inside a file names the file and then the line, after its
// own text: "<text> (<file>), line <n>: '<line>'". The reader that meets it
// knows the line, the store that opened the file knows the file, so each
// adds its part as the exception passes.
#pragma once

#include <QString>

class Exception
{
public:
    explicit Exception(const QString &message) : message(message) {}

    // Adds the line of a file that the failure was met in: ", line <number>",
    // then ": '<shownLine>'" unless `shownLine` is null.
    void placeAtLine(int number, const QString &shownLine = QString())
    {
        _fileNameAt = message.size();
        message += QStringLiteral(", line ") + QString::number(number);
        if (!shownLine.isNull())
            message += QStringLiteral(": '") + shownLine + QLatin1Char('\'');
    }

    // Names the file that the failure was met in: " (<file>)" after the
    // failure's own text, before its line when placeAtLine gave one.
    void nameFile(const QString &file)
    {
        const QString named = QStringLiteral(" (") + file + QLatin1Char(')');
        if (_fileNameAt < 0)
            message += named;
        else
            message.insert(_fileNameAt, named);
        _fileNameAt = -1;
    }

    QString message;

private:
    int _fileNameAt = -1;   // where nameFile puts the file; -1: at the end
};

class KeyException : public Exception
{
public:
    using Exception::Exception;
};

class SpecException : public Exception
{
public:
    using Exception::Exception;
};

class FrontendException : public Exception
{
public:
    using Exception::Exception;
};
