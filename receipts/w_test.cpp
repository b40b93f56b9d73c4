#include "receipts/w_test.h"

#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "utility/globals.h"

#include <QFont>
#include <QPalette>
#include <QPushButton>

using namespace platform::ui;

namespace {

// The trial windows' common style: "Untitled", resizable with every title-bar box, centred,
// on the button face.
void trialWindow(Window *w, int width, int height)
{
    w->setWindowTitle(QStringLiteral("Untitled"));
    w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                      | Qt::WindowCloseButtonHint);
    w->setDesignSize(width, height);
    w->setOpenCentered(true);
    QPalette face = w->palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    w->setPalette(face);
    w->setAutoFillBackground(true);
}

} // namespace

w_test::w_test() : Window(QStringLiteral("w_test"))
{
    trialWindow(this, 3566, 1648);
    dw_1 = new platform::dataview::DataView(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->setDataObject(QStringLiteral("d_printsjmk"));
    place(dw_1, 183, 96, 2597, 1152);
}

void w_test::open()
{
    const long row = dw_1->store().insertRow(0);
    messageBox(QString(), QString::number(row));
}

w_test2::w_test2() : Window(QStringLiteral("w_test2"))
{
    trialWindow(this, 2569, 1512);
    cb_1 = commandButton(this, QStringLiteral("cb_1"), QStringLiteral("none"), 1033, 728, 402, 84);
    cb_1->setFont(QFont(QStringLiteral("宋体"), 9));
    connect(cb_1, &QPushButton::clicked, this, guard(QStringLiteral("cb_1"), QStringLiteral("clicked"), [] {
                // A failed count shows 0: the statement's outcome is not looked at otherwise.
                long long count = 0;
                QVariantList values;
                if (sqlca.selectInto(QStringLiteral("select count(*) from sfsj where xlh like ?"), {QStringLiteral("A%")}, values) == 0)
                    count = values.value(0).toLongLong();
                messageBox(QString(), QString::number(count));
            }));
}
