#include "platform/ui/controls.h"

#include "platform/ui/units.h"
#include "platform/win/picture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace platform::ui {

void place(QWidget *control, int x, int y, int width, int height)
{
    control->setGeometry(unitsToPixels(x, y, width, height));
}

QLabel *staticText(QWidget *parent, const QString &name, const QString &text, int x, int y, int width, int height,
                   const TextStyle &style)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont f(style.face);
    f.setPointSize(style.points);
    f.setBold(style.bold);
    label->setFont(f);
    label->setAlignment(style.alignment);
    if (style.color.isValid()) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, style.color);
        label->setPalette(p);
    }
    place(label, x, y, width, height);
    return label;
}

QGroupBox *groupBox(QWidget *parent, const QString &name, int x, int y, int width, int height)
{
    auto *box = new QGroupBox(parent);
    box->setObjectName(name);
    place(box, x, y, width, height);
    box->lower();
    return box;
}

QPushButton *commandButton(QWidget *parent, const QString &name, const QString &text, int x, int y, int width,
                           int height)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    button->setFont(f);
    place(button, x, y, width, height);
    return button;
}

QLineEdit *singleLineEdit(QWidget *parent, const QString &name, int x, int y, int width, int height)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    edit->setFont(f);
    place(edit, x, y, width, height);
    return edit;
}

QLabel *picture(QWidget *parent, const QString &name, const QString &fileName, int x, int y, int width, int height)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Box);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QPixmap pixmap = platform::win::loadPicture(fileName);
    if (!pixmap.isNull())
        label->setPixmap(pixmap);
    place(label, x, y, width, height);
    return label;
}

} // namespace platform::ui
