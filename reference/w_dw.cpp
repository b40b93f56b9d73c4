#include "reference/w_dw.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/halt.h"
#include "reference/receipt_room.h"
#include "reference/settings_windows.h"

w_dw::w_dw() : w_dataeditsimp(QStringLiteral("w_dw"))
{
    setWindowTitle(QStringLiteral("收费参数设置"));
    is_listdwname = QStringLiteral("d_listdw");
    is_editdwname = QStringLiteral("d_editdw");
    administratorOnly(*this);
    setDesignSize(2834, 1792);
    setFixedSize(sizeHint());
    for (uo_pcibuttonmin *b : {uo_1, uo_2}) {
        b->setVisible(false);
        b->setEnabled(false);
    }
    placeButton(uo_3, 69);
    placeButton(uo_11, 471);
    placeButton(uo_12, 832);
    placeButton(uo_7, 1253);
    ln_5->setVertical(439, 20, 136);
    ln_6->setVertical(448, 20, 136);
    ln_7->setVertical(1207, 24, 140);
    ln_8->setVertical(1216, 24, 140);
}

void w_dw::ue_save()
{
    w_dataeditsimp::ue_save();
    // Whatever the save did: the question at closing may come once too often, never once too
    // few.
    ib_modified = true;
}

void w_dw::closing()
{
    w_dataeditsimp::closing();
    if (!ib_modified)
        return;
    if (platform::ui::messageBox(QStringLiteral("操作提示"), QStringLiteral("您修改的参数要重启程序才能生效，是否马上重启程序？"),
                                 platform::ui::Question, platform::ui::YesNo, 1)
        == 1)
        platform::ui::restart();
}

int w_dw::ue_itemchanged(long row, int column, const QString &text)
{
    // The unit's name is the charging unit of every receipt, its type the hospital type.
    const QString changed = dw_1->store().columnName(column);
    if (changed == QLatin1String("dwmc"))
        tellIfCutOnReceipt(dw_1->columnCaption(column), text, {QStringLiteral("sfdw")});
    else if (changed == QLatin1String("xylx"))
        tellIfCutOnReceipt(dw_1->columnCaption(column), text, {QStringLiteral("yylx")});
    return w_dataeditsimp::ue_itemchanged(row, column, text);
}
