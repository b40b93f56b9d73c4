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

// The view as tab-separated text, a line of column names first, replacing the file whole or not at
// all. 1 or -1.
int saveAsText(const DataStore &store, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    const QByteArray bytes = platform::text::toGbk(store.toText(true));
    if (file.write(bytes) != bytes.size() || !file.commit())
        return -1;
    return 1;
}

// The header texts into the first row, over the column names the text save put there. A column
// without a header text keeps its name.
int writeCaptions(platform::automation::Spreadsheet &sheet, const DataStore &store)
{
    const long count = viewColumnCount(store);
    for (long i = 1; i <= count; ++i) {
        const QString name = store.describe(QStringLiteral("#%1.name").arg(i));
        const QString header = store.describe(name + QStringLiteral("_t.text"));
        if (header == QLatin1String("!") || header == QLatin1String("?"))
            continue;
        if (const int rc = sheet.setCell(1, int(i), header); rc < 0)
            return rc;
    }
    return platform::automation::Success;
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

    // The file written above stays complete whatever happens from here on.
    std::unique_ptr<platform::automation::Spreadsheet> sheet = platform::automation::createSpreadsheet();
    if (const int rc = sheet->connectToNewObject(QStringLiteral("Excel.Sheet")); rc < 0)
        return connectionFailed(rc);
    int rc = sheet->openWorkbook(path);
    if (rc == platform::automation::Success)
        rc = writeCaptions(*sheet, store);
    if (rc == platform::automation::Success)
        rc = sheet->saveWorkbook();
    sheet->setDisplayAlerts(false);
    sheet->quit();
    sheet->disconnect();
    if (rc < 0)
        return connectionFailed(rc);

    messageBox(QStringLiteral("操作提示"), QStringLiteral("已经成功导出数据!"));
    return 0;
}
