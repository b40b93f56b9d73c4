#include "platform/text/utf8.h"

#include <QUtf8StringView>

namespace platform::text {

bool isValidUtf8(const QByteArray &bytes)
{
    return QUtf8StringView(bytes).isValidUtf8();
}

} // namespace platform::text
