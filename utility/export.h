#pragma once

namespace platform::dataview { class DataView; }

// Exports the rows of a view to a file the user chooses (".xls"): GBK tab-separated text with CR
// LF line ends whose first row holds the column captions (the header texts "<column>_t") in column
// order, followed by the data rows, so that a spreadsheet program opens it as a sheet; each row is
// written as it is formatted, so memory does not grow with the rows. The spreadsheet then opens the
// file and quits without saving. Asks before replacing an existing file and reports how the export
// ended. 0 when the file was written and the spreadsheet opened it; -1 when cancelled, declined,
// when writing failed or the spreadsheet could not be reached. The view keeps its rows, current
// row, sort and properties.
int uf_setexceltitlecn(platform::dataview::DataView *dw_1);
