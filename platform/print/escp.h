#pragma once

#include "platform/print/paper.h"
#include "platform/print/placement.h"
#include "platform/print/print_settings.h"

#include <QByteArray>

namespace platform::dataview { class DataStore; }

namespace platform::print {

// ESC/P for a dot-matrix printer loaded with the pre-printed form.
//
// The bytes continue whatever set-up the caller sent before them, so there is no ESC @ reset
// (it would undo that set-up). They start with the modes that every text relies on and that the
// caller's set-up or an earlier job may have changed: ESC p 0 (fixed pitch, not proportional),
// ESC W 0 (single width, Chinese included), ESC SP 0 (no dots added after each character) and
// ESC F (not emphasised). Each page starts at the top of the form; texts go top to bottom, left
// to right: the paper moves down with ESC J n (n/180 inch, at most 255 per command), the head
// moves across with ESC $ nL nH (absolute, 1/60 inch) to each word the paper layout places.
// Every printed line ends with CR; the paper moves only by ESC J and by the FF that ends each
// page.
//
// Characters of one byte print at the pitch the layout chose: ESC P (10 per inch), ESC M (12) or
// ESC g (15), each followed by SI (condensed: 10 becomes 17.14 per inch, 12 becomes 20) or DC2
// (not condensed); printers differ on whether ESC P, ESC M and ESC g end condensed printing, so
// the second byte always says it. Chinese is GBK between FS & (Chinese mode on) and FS . (off);
// inside, FS W 0 ends quadruple size (Chinese mode's own double width) once, FS S 0 n gives each
// character of two bytes n dots (1/180 inch) of spacing after its 24, so that it takes the
// layout's advance, and FS T 0 m gives "€", the one character of one byte there, the spacing
// that makes it hanziHalfAdvance() wide. A bold text is emphasised: ESC E before it, ESC F after
// it, so that nothing else prints bold. A setting is sent before the first text that needs it
// and again only when it changes: the printer's own settings before the job are not relied on.
//
// A text the layout gives as a bit image prints with ESC * 39 nL nH (24-dot graphics, 180 dots
// per inch across) from its head position, three bytes a column, outside Chinese mode; no
// setting of the characters applies to it.
QByteArray encodeEscp(const Paper &paper);

// encodeEscp(layOutPaper(pages, offsets)).
QByteArray encodeEscp(const PrintedPages &pages, const PrintOffsets &offsets = {});

// encodeEscp(placeTexts(store), offsets).
QByteArray renderEscp(const dataview::DataStore &store, const PrintOffsets &offsets = {});

} // namespace platform::print
