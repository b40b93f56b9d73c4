#include "reference/receipt_room.h"

#include "platform/ui/dialogs.h"
#include "receipts/receipt_shape.h"
#include "receipts/receipt_print.h"

#include <algorithm>

void tellIfCutOnReceipt(const QString &caption, const QString &text, const QStringList &objects)
{
    bool whole = true;
    int characters = -1;
    for (const QString &object : objects) {
        const receipts::ReceiptFit fit = receipts::receiptFit(object, text);
        whole = whole && fit.whole;
        characters = characters < 0 ? fit.characters : std::min(characters, fit.characters);
    }
    if (whole)
        return;
    platform::ui::messageBox(QStringLiteral("操作提示"),
                             QStringLiteral("您输入的%1在票据上打印不下：票据上只能完整打印%2个汉字（或%3个字母、数字），"
                                            "多出的部分将打印为“…”！")
                                 .arg(caption)
                                 .arg(characters)
                                 .arg(characters * 2),
                             platform::ui::Exclamation);
}

QStringList itemBoxesOfCategory(const QString &category)
{
    const int column = receipts::categoryColumn(category.trimmed());
    QStringList boxes;
    for (int slot = 1; slot <= receipts::kSlots; ++slot)
        if (column < 0 || receipts::categoryOfSlot(slot) == column)
            boxes << receipts::slotNameBox(slot);
    return boxes;
}
