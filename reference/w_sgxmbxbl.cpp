#include "reference/w_sgxmbxbl.h"

#include "platform/os/files.h"
#include "platform/text/gbk.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

using namespace platform::ui;

long importRatioFile(platform::dataview::DataStore &store, const QString &path)
{
    if (platform::os::isDatabaseFile(path))
        return -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString text = platform::text::fromGbk(file.readAll());
    // The store would take a short line with empty fields and drop surplus ones; such a line
    // is a damaged file here.
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty() && line.split(QLatin1Char('\t')).size() != 4)
            return -1;
    }
    return store.importText(text);
}

w_sgxmbxbl::w_sgxmbxbl() : Window(QStringLiteral("w_sgxmbxbl"))
{
    setWindowTitle(QStringLiteral("收费项目报销比例"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setTitledDesign(true);
    setDesignSize(2647, 1688);
    resize(sizeHint());
    setOpenCentered(true);
    gb_1 = groupBox(this, QStringLiteral("gb_1"), 41, 20, 2519, 1332);
    dw_1 = new platform::dataview::DataView(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    place(dw_1, 91, 92, 2405, 1204);
    dw_1->setDataObject(QStringLiteral("d_editbxblts"));
    st_1 = staticText(this, QStringLiteral("st_1"),
                      QStringLiteral("提示：请在“收费项目报销比例.txt”文件中进行收费项目比率的修改。"), 78, 1428, 1769, 48,
                      {.color = QColor(128, 0, 0)});
    cb_4 = commandButton(this, QStringLiteral("cb_4"), QStringLiteral("关闭"), 2016, 1408, 402, 84);
    setTabOrder(dw_1, cb_4);
    connect(cb_4, &QPushButton::clicked, this, guard(QStringLiteral("cb_4"), QStringLiteral("clicked"), [this] { close(); }));
}

void w_sgxmbxbl::open()
{
    if (importRatioFile(dw_1->store(), fileName()) < 0)
        messageBox(QStringLiteral("错误提示"), QStringLiteral("获取收费项目报销比例数据出错！"), StopSign);
}

void w_sgxmbxbl::keyPressEvent(QKeyEvent *event)
{
    // "关闭" is the window's cancel button.
    if (event->key() == Qt::Key_Escape) {
        cb_4->click();
        return;
    }
    Window::keyPressEvent(event);
}
