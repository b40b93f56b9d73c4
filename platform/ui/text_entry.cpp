/*
 * Refuses entered text that holds a character GBK cannot store, telling the user through the
 * message-box service.
 */
#include "platform/ui/text_entry.h"

#include "platform/text/gbk.h"
#include "platform/ui/dialogs.h"

namespace platform::ui {

bool refuseNonGbkEntry(const QString &caption, const QString &text, bool secret)
{
    const QString character = text::firstNonGbkCharacter(text);
    // A null result means every character fits; nothing is shown and the entry stands.
    if (character.isNull())
        return false;
    const QString message = secret ? QStringLiteral("您输入的") + caption + QStringLiteral("含有系统不支持的字符，请重新输入！")
                                   : QStringLiteral("您输入的") + caption + QStringLiteral("含有系统不支持的字符“") + character
                                             + QStringLiteral("”，请重新输入！");
    messageBox(QStringLiteral("错误提示"), message, StopSign);
    return true;
}

} // namespace platform::ui
