#include "platform/ui/controls.h"

#include "platform/dataview/view.h"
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

QWidget *blankPane(QWidget *parent, const QString &name, int x, int y, int width, int height)
{
    return placedControl(parent, name, x, y, width, height);
}

platform::dataview::DataView *dataView(QWidget *parent, const QString &name, const QString &dataObject, int x, int y,
                                       int width, int height, bool border)
{
    auto *dw = new platform::dataview::DataView(parent);
    dw->setObjectName(name);
    dw->setDataObject(dataObject);
    if (!border)
        dw->setFrameShape(QFrame::NoFrame);
    place(dw, x, y, width, height);
    return dw;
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

QString spokenCaption(const QString &caption)
{
    QString text = caption.trimmed();
    if (text.endsWith(QStringLiteral("：")) || text.endsWith(QLatin1Char(':')))
        text.chop(1);
    // Blanks between two Chinese characters only spread the label over its box.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace() && !out.isEmpty() && out.back().unicode() >= 0x2e80) {
            qsizetype j = i;
            while (j < text.size() && text.at(j).isSpace())
                ++j;
            if (j < text.size() && text.at(j).unicode() >= 0x2e80) {
                i = j - 1;
                continue;
            }
        }
        out.append(c);
    }
    return out.trimmed();
}

void labelControl(QLabel *label, QWidget *control)
{
    label->setBuddy(control);
    control->setAccessibleName(spokenCaption(label->text()));
}

QLabel *shadowPanel(QWidget *parent, const QString &name, int x, int y, int width, int height)
{
    QLabel *panel = staticText(parent, name, QString(), x, y, width, height);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    QPalette shadow = panel->palette();
    shadow.setColor(QPalette::Window, shadow.color(QPalette::Shadow));
    panel->setPalette(shadow);
    panel->setAutoFillBackground(true);
    return panel;
}

QGroupBox *groupBox(QWidget *parent, const QString &name, int x, int y, int width, int height)
{
    auto *box = new QGroupBox(parent);
    box->setObjectName(name);
    place(box, x, y, width, height);
    box->lower();
    return box;
}

namespace {
// Names a new control, gives it the windows' usual 9-point face and places it.
template <class Control>
Control *placed(Control *control, const QString &name, int x, int y, int width, int height)
{
    control->setObjectName(name);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    control->setFont(f);
    place(control, x, y, width, height);
    return control;
}
} // namespace

QPushButton *commandButton(QWidget *parent, const QString &name, const QString &text, int x, int y, int width,
                           int height)
{
    auto *button = placed(new QPushButton(text, parent), name, x, y, width, height);
    button->setAutoDefault(false);
    return button;
}

QLineEdit *singleLineEdit(QWidget *parent, const QString &name, int x, int y, int width, int height)
{
    return placed(new QLineEdit(parent), name, x, y, width, height);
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
