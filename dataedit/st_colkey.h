#pragma once

#include <QString>

// One key column of a data-edit window's list view.
struct st_colkey {
    QString s_key;       // the column's name; also the left side of its filter term
    QString s_keytype;   // the type text as the view described it when the window opened ("char(20)")
    QString s_values;    // the value text the last key filter read (a character value without quotes)
    short i_colnum = 0;  // carried, never set or read
};
