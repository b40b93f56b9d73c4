#pragma once

#include "platform/print/placement.h"
#include "platform/print/print_settings.h"

#include <QByteArray>

namespace platform::dataview { class DataStore; }

namespace platform::print {

// ESC/P for a dot-matrix printer loaded with the pre-printed form.
//
// The bytes continue whatever set-up the caller sent before them, so there is no ESC @ reset
// (it would undo that set-up). Each page starts at the top of the form; texts go top to bottom,
// left to right: the paper moves down with ESC J n (n/180 inch, at most 255 per command), the
// head moves across with ESC $ nL nH (absolute, 1/60 inch). Every printed line ends with CR;
// the paper moves only by ESC J and by the FF that ends each page. Text is ASCII as it is;
// Chinese is GBK between FS & (Chinese mode on) and FS . (off).
//
// Right- and centre-aligned texts are placed by their width at the printer's fixed pitch:
// 10 characters per inch, a Chinese character two of them.
QByteArray encodeEscp(const PrintedPages &pages, const PrintOffsets &offsets = {});

// encodeEscp(placeTexts(store), offsets).
QByteArray renderEscp(const dataview::DataStore &store, const PrintOffsets &offsets = {});

// The bytes of one text: ASCII runs as they are, other runs in GBK inside FS & ... FS .
QByteArray escpText(const QString &text);

} // namespace platform::print
