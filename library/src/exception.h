// The exceptions of the data library. Every failure is reported by throwing
// one of these by value; handlers catch `Exception&` and read `message`, the
// whole report. The subclasses only tell where a failure arose:
//   KeyException      - key objects and typed key accessors
//   SpecException     - enum conversions of the schema
//   FrontendException - stores and the directory storage
// The byte-level field access inside key bytes throws `Exception` itself.
#pragma once

#include <QString>

class Exception
{
public:
    explicit Exception(const QString &message) : message(message) {}

    QString message;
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
