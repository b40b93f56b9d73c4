#pragma once

#include <QHash>
#include <QString>

namespace platform::dataview { class DataView; }

// Run-time styling of one-record edit forms: the form background gl_color, one row per column in
// column order (label left, field right), editable fields boxed on gl_dweditcolor, field widths by
// declared length, the side buttons b_tp and b_spjj beside their columns, and the labels of key
// and required columns dark red. A null view or a view without columns is left alone.

// Labels that read the column name and ":" (letter case aside) take the caption from table colname.
void uf_setdwedit(platform::dataview::DataView *d_source);

// Labels that read the column name and ":" take the caller's caption of that column followed by
// "："; a column the caller gives no caption keeps its label. No caption is looked up.
void uf_setdweditnew(platform::dataview::DataView *d_source, const QHash<QString, QString> &captions = {});

// Captions from "colname.txt" in the current directory (GBK, "column<TAB>caption" per line, the
// first entry of a name counts), each followed by "："; a column without an entry is skipped
// entirely and takes no row.
void uf_setdweditbak(platform::dataview::DataView *d_source);
