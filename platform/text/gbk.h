#pragma once

#include <QByteArray>
#include <QString>

// All user text of the system is Chinese and every length limit (columns, printed fields, INI
// values) counts bytes of the GBK code page: a Chinese character is 2 bytes, ASCII 1. The
// conversions follow glibc's "GBK" table, which is code page 936: "€" (U+20AC) is the single
// byte 0x80.
//
// A character GBK cannot encode (most characters outside the BMP, emoji, many rare ideographs)
// is written as "?" and so counts 1 byte. gbkLength, leftBytes and toGbk agree on this, so
// toGbk(text).size() == gbkLength(text) always holds.
//
// All functions are safe to call from several threads and cost no iconv_open per call.

namespace platform::text {

int gbkLength(const QString &text);

QByteArray toGbk(const QString &text);

// Whether GBK holds every character of text, so that toGbk(text) reads back as text.
bool isGbkEncodable(const QString &text);

// The first character of text that GBK cannot hold, a surrogate pair whole; a null string when
// isGbkEncodable(text).
QString firstNonGbkCharacter(const QString &text);

// Bytes that are not GBK become U+FFFD; a lead byte followed by an ASCII byte loses only the
// lead byte, so "[", "]" and "=" after a damaged character are still seen.
QString fromGbk(const QByteArray &bytes);

// The longest prefix of text whose GBK length is at most maxBytes. A character that does not
// fit whole is dropped, and a surrogate pair is kept or dropped as one character.
QString leftBytes(const QString &text, int maxBytes);

} // namespace platform::text
