// Base32 (RFC 4648, without "=" fill) of byte strings, and of names.
//
// Every object of a data directory lives in a file named after the object's
// name, which may be free text in any script. The file name is the base32 form
// of the name's UTF-8 bytes in lower case, so it holds only "a" to "z" and "2"
// to "7" and is a valid, case-insensitive file name on every platform.
//
// Invariants: `fromBase32(toBase32(s)) == s` for every text without U+0000
// (a byte-order mark at its start included);
// the decoder accepts exactly what the encoder writes, in either case, and
// rejects everything else (fill characters, stray bits, non-ASCII input).
#pragma once

#include <QString>

#include <cstddef>

// Returns the number of characters that `n` bytes encode to.
size_t base32EncodedLength(size_t n);

// Returns the number of bytes that `m` characters decode to, or -1 when no
// encoding has `m` characters (m mod 8 is 1, 3 or 6) or the count overflows int.
int base32DecodedLength(size_t m);

// Writes the upper-case encoding of the `n` bytes at `in` to `out`: exactly
// base32EncodedLength(n) characters, no "=" and no terminating NUL.
void base32Encode(char *out, const unsigned char *in, size_t n);

// Decodes the NUL-terminated text `in` (upper-case alphabet only) into `out`.
// REQUIRES: `out` holds base32DecodedLength(strlen(in)) bytes.
// Returns 0 on success; -1 with errno set to EINVAL on a character outside the
// alphabet, an impossible length or non-zero bits left over at the end. The
// bytes of the groups before the fault have been written by then.
int base32Decode(unsigned char *out, const char *in);

// Returns the `count` bits of `byte` whose highest is bit `from`, moved so that
// their highest lands on bit `to`; all other bits are zero.
// REQUIRES: 1 <= count, count <= from + 1, count <= to + 1, from and to < 32.
unsigned base32BitField(unsigned byte, unsigned from, unsigned to, unsigned count);

// Returns the lower-case base32 form of the UTF-8 bytes of `text`.
QString toBase32(const QString &text);

// Returns the text whose UTF-8 bytes `text` encodes (either case accepted), up
// to the first NUL byte; an empty text when `text` is no such encoding.
QString fromBase32(const QString &text);

// What a file name is as the base32 form of a name.
enum class Base32Name {
    Written,    // toBase32 of a name, exactly
    OtherCase,  // toBase32 of a name with some letters in upper case
    NoName      // anything else: not base32, or of bytes no name has
};

// Classifies `fileName` and, unless it is NoName, sets `*name` to the name
// it stands for. A name's UTF-8 holds no NUL and is well formed, so bytes
// that do not are no name's.
Base32Name classifyBase32Name(const QString &fileName, QString *name);
