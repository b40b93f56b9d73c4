#pragma once

#include <QColor>
#include <QString>

class QWidget;
class QLabel;
class QGroupBox;
class QPushButton;
class QLineEdit;

namespace platform::dataview {
class DataView;
}

namespace platform::ui {

// Places a control at a position and size in layout units.
void place(QWidget *control, int x, int y, int width, int height);

// A named control of a window made and placed in one step (layout units); with no type given, a
// blank area that keeps a pane's place.
template <class W = QWidget>
W *placedControl(QWidget *parent, const QString &name, int x, int y, int width, int height)
{
    auto *w = new W(parent);
    w->setObjectName(name);
    place(w, x, y, width, height);
    return w;
}

// A blank area that keeps the place of a browser pane nothing ever navigates.
QWidget *blankPane(QWidget *parent, const QString &name, int x, int y, int width, int height);

// A view control showing a view definition (dataObject), named and placed in layout units;
// without a border it lies flat on the window.
platform::dataview::DataView *dataView(QWidget *parent, const QString &name, const QString &dataObject, int x, int y,
                                       int width, int height, bool border = true);

// The font the windows' static texts use unless told otherwise: "宋体", 9 points, normal.
struct TextStyle {
    QString face = QStringLiteral("宋体");
    int points = 9;
    bool bold = false;
    QColor color;           // invalid: the system's window-text colour
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// Controls named as the window's description names them, placed in layout units.
QLabel *staticText(QWidget *parent, const QString &name, const QString &text, int x, int y, int width, int height,
                   const TextStyle &style = {});
QGroupBox *groupBox(QWidget *parent, const QString &name, int x, int y, int width, int height);
QPushButton *commandButton(QWidget *parent, const QString &name, const QString &text, int x, int y, int width,
                           int height);
QLineEdit *singleLineEdit(QWidget *parent, const QString &name, int x, int y, int width, int height);
// An empty static text drawn as a sunken box in the system's shadow colour: the frame a sheet's
// corner pane sits in.
QLabel *shadowPanel(QWidget *parent, const QString &name, int x, int y, int width, int height);
// A caption as a screen reader should say it: without its trailing colon and without the blanks
// that spread a short Chinese label over its box ("日      期：" is "日期").
QString spokenCaption(const QString &caption);
// Ties a label to the control it captions, for the ear as for the eye: the control is named by the
// label's words and the label points to it.
void labelControl(QLabel *label, QWidget *control);
// A picture from a file found among the program's pictures (platform/win/picture.h), shown at its natural size with a
// border; a missing file leaves the place empty.
QLabel *picture(QWidget *parent, const QString &name, const QString &fileName, int x, int y, int width, int height);

} // namespace platform::ui
