// The hex dump shared by the key dump and the store dump: lines of 16 bytes,
// each "<prefix><offset as %08x>  <16 hex columns, an extra blank before the
// ninth> |<printable bytes>|". A short last line is padded so that its
// character column lines up with the lines above. An empty array prints
// nothing.
#pragma once

#include <QByteArray>

#include <cstdio>

// Writes the hex dump of `bytes` to `out`, each line starting with `prefix`.
void printHexDump(FILE *out, const QByteArray &prefix, const QByteArray &bytes);
