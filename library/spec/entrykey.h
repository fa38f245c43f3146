// The key of one entry a data file parses into, held inside the entry. The
// keys of a file's entries are a few bytes each (a declaration, ids and
// positions), and a load makes hundreds of thousands of them on its workers
// for the storing thread to copy and drop: a heap block each would cost
// more than the key, and dropping it on another thread would wait for the
// worker's allocator.
//
// Invariants: the bytes lie in place when there are at most `inPlace` of
// them, else in `_long`.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

class EntryKey
{
public:
    static constexpr int inPlace = 15;

    EntryKey() = default;
    EntryKey(const char *data, int size)
    {
        if (size > inPlace) {
            _long = QByteArray(data, size);
        } else {
            std::memcpy(_short, data, size_t(size));
            _shortSize = quint8(size);
        }
    }
    explicit EntryKey(const QByteArray &bytes) : EntryKey(bytes.constData(), bytes.size()) {}

    int size() const { return isLong() ? _long.size() : _shortSize; }
    const char *constData() const { return isLong() ? _long.constData() : _short; }
    char *data() { return isLong() ? _long.data() : _short; }
    // Returns a copy of the bytes.
    QByteArray toByteArray() const { return QByteArray(constData(), size()); }

private:
    bool isLong() const { return !_long.isNull(); }

    QByteArray _long;
    char _short[inPlace] = {};
    quint8 _shortSize = 0;
};
