// Fuzzes the key object. The first byte gives the length of the key bytes
// that follow; they are read as a key and every read operation runs on it.
// The rest of the input is a program of key operations (paste, append,
// truncate, field setters, setDecl ...), and after each one the reads run
// again. A refused operation (KeyException, Exception) is a fine outcome;
// a finding is a crash, a sanitizer report, a read of a set field that
// throws, a set count beyond the declaration, a key read from bytes that
// does not give its bytes back, or a failed paste that changed the key.
#include "exception.h"
#include "keyeditor.h"
#include "spec_v1_0.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace spec::v1_0;

namespace {

FILE *devNull()
{
    static FILE *out = std::fopen("/dev/null", "w");
    return out;
}

[[noreturn]] void finding(const char *what, const KeyEditor &key)
{
    std::fprintf(stderr, "finding: %s\nkey bytes %s, declaration %s, set count %u\n", what,
                 key.bytes().toHex(' ').constData(), key.decl() ? key.decl()->fullName : "none",
                 key.setFieldCount());
    std::abort();
}

// Runs `read`, which may throw only when `mayThrow`.
template <typename Read>
void expectRead(const KeyEditor &key, bool mayThrow, const char *what, Read read)
{
    try {
        read();
    } catch (const Exception &) {
        if (!mayThrow)
            finding(what, key);
    }
}

// Every read operation of the key object, with what its contract lets throw.
void readEverything(const KeyEditor &key)
{
    (void)key.typeName();
    (void)key.isFull();
    (void)key.isExtensible();
    (void)key.isComplete();
    (void)key.size();
    const unsigned set = key.setFieldCount();
    if (!key.decl()) {
        if (set != 0 || !key.bytes().isEmpty())
            finding("a null key with a set count or bytes", key);
    } else if (set > key.decl()->nFields) {
        finding("a set count beyond the declaration", key);
    }
    expectRead(key, false, "dump throws", [&] { key.dumpTo(devNull(), QStringLiteral("> ")); });
    expectRead(key, false, "isValid throws", [&] { (void)key.isValid(true); (void)key.isValid(false); });
    expectRead(key, false, "isCompleteAndValid throws", [&] { (void)key.isCompleteAndValid(); });
    expectRead(key, false, "hasNullEnum throws", [&] { (void)key.hasNullEnum(); });
    expectRead(key, false, "valueType throws", [&] { (void)key.valueType(); });
    expectRead(key, key.isNull(), "cut of the set fields throws", [&] { (void)key.cut(0, set); });
    const unsigned fields = key.decl() ? key.decl()->nFields : 0;
    for (unsigned i = 0; i <= fields; ++i) {
        const bool exists = i < fields;
        const bool isSet = i < set;
        (void)key.fieldName(i);
        (void)key.isFixedField(i);
        (void)key.isDynamicIdField(i);
        expectRead(key, !exists, "fieldType throws", [&] { (void)key.fieldType(i); });
        expectRead(key, !exists, "fragmentOffset throws", [&] { (void)key.fragmentOffset(i); });
        expectRead(key, !exists, "fragmentSize throws", [&] { (void)key.fragmentSize(i); });
        expectRead(key, false, "fieldText throws", [&] {
            const QString text = key.fieldText(i, true);
            (void)key.fieldText(i, false);
            if (isSet != !text.isNull())
                finding("fieldText is null for a set field, or not null for another", key);
        });
        if (!exists)
            continue;
        const spec::DeclType *type = key.decl()->fields[i].type;
        if (spec::isIntegerKind(type->kind)) {
            expectRead(key, !isSet, "getUInt of a set field throws", [&] { (void)key.getUInt(i); });
            expectRead(key, !isSet, "getSInt of a set field throws", [&] { (void)key.getSInt(i); });
        } else if (!spec::isEnum(type)) {
            expectRead(key, !isSet, "getString of a set field throws", [&] { (void)key.getString(i); });
        }
        expectRead(key, true, "", [&] { (void)key.cut(i, 1); });
    }
}

// The input, read from the front; past its end every read gives zeros.
class Input
{
public:
    Input(const uint8_t *data, size_t size) : _data(data), _size(size) {}
    bool atEnd() const { return _pos >= _size; }
    unsigned byte() { return _pos < _size ? _data[_pos++] : 0; }
    QByteArray bytes(unsigned count)
    {
        const size_t n = qMin(size_t(count), _size - qMin(_pos, _size));
        QByteArray out(reinterpret_cast<const char *>(_data) + _pos, int(n));
        _pos += n;
        return out;
    }
    quint64 number()
    {
        quint64 v = 0;
        const unsigned width = 1u << (byte() % 4);
        for (unsigned i = 0; i < width; ++i)
            v = (v << 8) | byte();
        return v;
    }

private:
    const uint8_t *_data;
    size_t _size;
    size_t _pos = 0;
};

bool sameKey(const KeyEditor &a, const KeyEditor &b)
{
    return a.bytes() == b.bytes() && a.decl() == b.decl() && a.setFieldCount() == b.setFieldCount()
           && a.fixedFieldCount() == b.fixedFieldCount();
}

// Runs one operation chosen by the input; a paste that throws must leave the key alone.
void runOperation(KeyEditor &key, Input &in)
{
    const unsigned op = in.byte() % 14;
    const unsigned fields = key.decl() ? key.decl()->nFields : 0;
    const unsigned field = in.byte() % (fields + 2);
    const KeyEditor before = key;
    try {
        switch (op) {
        case 0: key.paste(field, in.bytes(in.byte() % 16)); break;
        case 1: key.setBytes(in.bytes(in.byte() % 16)); break;
        case 2: key.append(in.bytes(in.byte() % 16)); break;
        case 3: key.truncate(field); break;
        case 4: key.setUInt(field, in.number()); break;
        case 5: key.setSInt(field, qint64(in.number())); break;
        case 6: key.setString(field, QString::fromUtf8(in.bytes(in.byte() % 16))); break;
        case 7: key.clearField(field); break;
        case 8: key.setFromText(field, QString::fromUtf8(in.bytes(in.byte() % 16))); break;
        case 9: {
            const unsigned index = in.byte() % (metaSpec.nRootKeyDecls + 1);
            key.setDecl(index < metaSpec.nRootKeyDecls ? metaSpec.rootKeyDecls[index] : nullptr, in.byte() & 1);
            break;
        }
        case 10: (void)key.cut(field, in.byte() % 4); break;
        case 11: key.assign(key.bytes()); break;
        case 12: key = KeyEditor(&metaSpec, key.bytes()); break;
        default: key.clearField(field); key.truncate(field); break;
        }
    } catch (const Exception &) {
        if (op <= 2 && !sameKey(key, before))
            finding("a failed paste changed the key", key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    const QByteArray bytes = in.bytes(in.byte());
    KeyEditor key;
    try {
        key = KeyEditor(&metaSpec, bytes);
    } catch (const KeyException &) {
        return 0;
    }
    readEverything(key);
    // A key read from bytes holds exactly its set fields and reads back the same.
    if (!key.isNull()) {
        if (key.cut(0, key.setFieldCount()) != bytes)
            finding("the set fields of a key read from bytes are not its bytes", key);
        if (!sameKey(KeyEditor(&metaSpec, key.bytes()), key))
            finding("reading a key's bytes again gives another key", key);
    }
    for (int steps = 0; steps < 64 && !in.atEnd(); ++steps) {
        runOperation(key, in);
        readEverything(key);
    }
    return 0;
}
