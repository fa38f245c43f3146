// Text from UTF-8 bytes that came from a text of this program: the names in
// keys and in object file names.
//
// QString::fromUtf8 drops a byte-order mark at the start as a mere marker of
// the encoding. In a name it is a character like any other (U+FEFF, invisible,
// often pasted along), and dropping it would make the name read back as
// another one than was written.
#pragma once

#include <QString>

// Returns the text of the `size` UTF-8 bytes at `bytes`: as QString::fromUtf8
// reads them (malformed bytes as replacement characters), except that
// byte-order marks at the start stay in the text as U+FEFF.
QString utf8Text(const char *bytes, int size);
