#include "utility/export.h"

#include "platform/automation/spreadsheet.h"
#include "platform/dataview/store.h"
#include "platform/dataview/view.h"
#include "platform/os/files.h"
#include "platform/text/gbk.h"
#include "platform/ui/dialogs.h"
#include "utility/dwlist.h"

#include <QFileInfo>
#include <QSaveFile>

using platform::dataview::DataStore;
using platform::ui::messageBox;

namespace {

// The first line of the file: each column's header text ("<column>_t") over its name, in column
// order; a column without a header text keeps its name. A caption's tab or line break would split
// the line, so it becomes a space.
QStringList captionCells(const DataStore &store)
{
    QStringList cells;
    for (int c = 1; c <= store.columnTotal(); ++c)
        cells << store.columnName(c);
    const long count = viewColumnCount(store);
    for (long i = 1; i <= count; ++i) {
        const QString name = store.describe(QStringLiteral("#%1.name").arg(i));
        const QString header = store.describe(name + QStringLiteral("_t.text"));
        if (header == QLatin1String("!") || header == QLatin1String("?"))
            continue;
        while (cells.size() < i)
            cells << QString();
        cells[i - 1] = header;
    }
    for (QString &cell : cells)
        for (QChar &ch : cell)
            if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
                ch = QLatin1Char(' ');
    return cells;
}

// The captions and then the rows as tab-separated GBK text, each row written as it is formatted,
// replacing the file whole or not at all. 1 or -1.
int saveAsText(const DataStore &store, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    const bool written = store.writeText(
        [&file](QStringView piece) {
            const QByteArray bytes = platform::text::toGbk(piece.toString());
            return file.write(bytes) == bytes.size();
        },
        true, captionCells(store));
    if (!written) {
        file.cancelWriting();
        return -1;
    }
    return file.commit() ? 1 : -1;
}

int connectionFailed(int code)
{
    messageBox(QStringLiteral("连接失败!"),
               QStringLiteral("连接到EXCEL失败,请确认您的系统是否已经安装EXCEL!\r\n错误代码:") + QString::number(code),
               platform::ui::StopSign);
    return -1;
}

} // namespace

int uf_setexceltitlecn(platform::dataview::DataView *dw_1)
{
    if (!dw_1)
        return -1;
    QString path = platform::ui::saveFileName(QStringLiteral("保存文件"), QString(),
                                              QStringLiteral("Excel文件(*.xls)"), QStringLiteral("xls"));
    if (path.isEmpty())
        return -1;
    // A name typed without extension gets the dialog's default one.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xls");
    // The text save replaces the file it is given: the database and its log are not for it.
    if (platform::os::isDatabaseFile(path)) {
        messageBox(QStringLiteral("错误信息"), path + QStringLiteral("是数据库文件,不能覆盖!"), platform::ui::StopSign);
        return -1;
    }

    if (platform::os::fileExists(path)
        && messageBox(QStringLiteral("操作提示"), path + QStringLiteral("已经存在,是否覆盖?"), platform::ui::Question,
                      platform::ui::YesNo, 1)
               != 1)
        return -1;

    const DataStore &store = dw_1->store();
    if (saveAsText(store, path) != 1) {
        messageBox(QStringLiteral("错误信息"), QStringLiteral("导出数据失败!"), platform::ui::StopSign);
        return -1;
    }

    // The file written above is complete, captions included; the spreadsheet only opens it and
    // quits without saving, so nothing from here on changes it.
    std::unique_ptr<platform::automation::Spreadsheet> sheet = platform::automation::createSpreadsheet();
    if (const int rc = sheet->connectToNewObject(QStringLiteral("Excel.Sheet")); rc < 0)
        return connectionFailed(rc);
    const int rc = sheet->openWorkbook(path);
    sheet->setDisplayAlerts(false);
    sheet->quit();
    sheet->disconnect();
    if (rc < 0)
        return connectionFailed(rc);

    messageBox(QStringLiteral("操作提示"), QStringLiteral("已经成功导出数据!"));
    return 0;
}
