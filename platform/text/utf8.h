#pragma once

#include <QByteArray>

namespace platform::text {

// Strict UTF-8: overlong forms, encoded surrogates and code points past U+10FFFF are invalid.
// Files are decoded as UTF-8 only when this holds, otherwise as GBK.
bool isValidUtf8(const QByteArray &bytes);

} // namespace platform::text
