#pragma once

#include "news/popup_frame.h"

#include <QString>
#include <QStringList>

class QWidget;

// The news pop-up windows: each is the pop-up frame with its own settings. A caller opens one
// with the page address as its open parameter (openNewsPopup); no component of the program
// opens them by itself.
namespace news {

// The names of the windows ("w_zixun" ...).
QStringList popupNames();

// Centred news window.
class w_zixun : public PopupFrame {
public:
    explicit w_zixun(const QString &parameter = {});
};

// Latest-news message in the lower-right corner, above other windows; close button only.
class w_popuright : public PopupFrame {
public:
    explicit w_popuright(const QString &parameter = {});
};

// The smaller copy of w_popuright.
class w_popurightm : public PopupFrame {
public:
    explicit w_popurightm(const QString &parameter = {});
};

// News window with the test buttons cb_2 (scroll) and cb_3 (body margin), centred.
class w_zixunb : public PopupFrame {
public:
    explicit w_zixunb(const QString &parameter = {});
};

// As w_zixunb, at the screen's top-left corner.
class w_zixunbak : public PopupFrame {
public:
    explicit w_zixunbak(const QString &parameter = {});
};

// w_popuright that shows its address in a message box before showing the page.
class w_popurightb : public PopupFrame {
public:
    explicit w_popurightb(const QString &parameter = {});
};

// The news window at the lower right, above other windows, in w_popuright's size.
class w_zixunbak2 : public PopupFrame {
public:
    explicit w_zixunbak2(const QString &parameter = {});
};

// Opens the pop-up of that name (case ignored) on an address, at most one of each: when one is
// open already it comes to the front and keeps its page. nullptr for an unknown name.
QWidget *openNewsPopup(const QString &name, const QString &address);

} // namespace news
