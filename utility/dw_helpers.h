#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace platform::dataview { class DataView; }

// Small helpers for data views and texts. None shows a message or keeps state between calls; a
// property assignment the engine refuses changes nothing, and the helper goes on.

// Gives the labels of a form view the captions of table colname: a label "<column>:" (the form's
// default label, letter case aside) becomes the caption of that column when colname has one.
// Any other label is left alone without a lookup. s_title has no effect.
void uf_setdwcolname(platform::dataview::DataView *d_source, const QString &s_title);

// Every column display-only (b_edit false or null) or editable again (true).
void uf_ifdwedit(platform::dataview::DataView *d_source, std::optional<bool> b_edit);

// Shows, in the picture object p_tp, the picture file named in column tp of the current row:
// the file when one of exactly that name exists (relative to the current directory), otherwise
// the default picture <current directory>/Resource/zwtp.bmp. The object's tag keeps the name as
// the row holds it, or "zwtp.bmp". No current row, or no column tp: nothing changes.
void uf_listdwpic(platform::dataview::DataView *d_source);

// "星期日" … "星期六" for the weekday of a date; an invalid (null) date gives the empty text.
QString uf_week(const QDate &d_date);

// For the GBK bytes B[1..n] of the text: element i = i + B[i] + B[n - i], joined by ",". The
// partner of the last element lies before the first byte and counts 0. Empty text gives empty.
QString uf_change(const QString &s_change);
