/*
 * Builds one fixed test context: sampleView is the definition text, sampleDefinition parses it
 * once and shares the result, and sampleStore makes a new store on that definition and imports
 * sampleRows into it. Every store shares the same definition object, while the rows are imported
 * fresh for each store. A definition that does not parse, or an import that does not yield five
 * rows, goes to fail with the error text.
 */
#pragma once

// A small store with a column of every type, a group and computed fields, filled with a few rows
// (nulls among them): the context the expression, property and key-filter targets work on.

#include "fuzz_support.h"

#include "platform/dataview/definition.h"
#include "platform/dataview/store.h"

#include <memory>

namespace fuzz {

inline const char *sampleView()
{
    // One object per line: columns of char, number, long, decimal, datetime and date types, a
    // group on ylzl, and computed fields in the detail, group trailer and summary bands.
    return "view t_sample layout=grid units=layout color=window\n"
           "table select=\"select 1\" updatetable=t updatewhere=key\n"
           "argument bdate type=date\n"
           "band header height=76\n"
           "band header.1 height=60\n"
           "band detail height=84\n"
           "band trailer.1 height=60\n"
           "band summary height=92\n"
           "group 1 columns=ylzl\n"
           "column ylzl type=char(20) key update band=detail x=9 y=8 width=300 height=68 format=\"[general]\"\n"
           "column xm type=char(10) update band=detail x=320 y=8 width=300 height=68 edit.style=editmask edit.mask=\"!!!!\"\n"
           "column je type=number update band=detail x=640 y=8 width=300 height=68 format=\"###,###,##0.00\"\n"
           "column sl type=long update band=detail x=960 y=8 width=200 height=68 initial=\"1\"\n"
           "column bl type=decimal(2) update band=detail x=1170 y=8 width=200 height=68\n"
           "column rq type=datetime update band=detail x=1380 y=8 width=300 height=68 format=\"yyyy'年'mm'月'dd'日'\"\n"
           "column rq2 type=date update band=detail x=1690 y=8 width=300 height=68\n"
           "column bz type=char(255) update band=detail x=2000 y=8 width=300 height=68 visible=\"1\tif(je > 0, 1, 0)\"\n"
           "text ylzl_t band=header x=9 y=8 width=300 height=60 text=\"医疗种类\" alignment=2\n"
           "compute c_total band=detail x=2310 y=8 width=300 height=68 expression=\"je * sl\" format=\"0.00\"\n"
           "compute c_sum band=trailer.1 x=640 y=8 width=300 height=56 expression=\"sum(je for group 1)\"\n"
           "compute c_all band=summary x=640 y=8 width=300 height=56 expression=\"count(ylzl for all)\"\n"
           "line l_1 band=summary x1=9 y1=4 x2=2000 y2=4 pen.width=4\n";
}

inline const char *sampleRows()
{
    // Tab-separated, one row per line, with eight fields in the order the columns are declared
    // (ylzl, xm, je, sl, bl, rq, rq2, bz). The fourth row has every field empty, and the others
    // have some empty fields.
    return "门诊\t张三\t12.5\t2\t0.8\t2024-01-05 09:30:00\t2024-01-05\t第一行\n"
           "门诊\t李四\t-0.005\t\t1\t\t2023-12-31\t\n"
           "住院\t王%五\t1234567.89\t10\t0.25\t2024-02-29 23:59:59\t\t引号\"'~\n"
           "\t\t\t\t\t\t\t\n"
           "住院\tAbc\t0\t-3\t0\t1900-01-01 00:00:00\t2099-12-31\tx\n";
}

inline std::shared_ptr<const platform::dataview::ViewDef> sampleDefinition()
{
    // A function-local static, so the text is parsed on the first call only.
    static const std::shared_ptr<const platform::dataview::ViewDef> def = [] {
        auto d = std::make_shared<platform::dataview::ViewDef>();
        QString error;
        if (!platform::dataview::parseViewDefinition(QString::fromUtf8(sampleView()), d.get(), &error))
            fail("the sample view does not load", error);
        return d;
    }();
    return def;
}

// A fresh store on the sample view with its rows.
inline std::unique_ptr<platform::dataview::DataStore> sampleStore()
{
    ensureApplication();
    auto store = std::make_unique<platform::dataview::DataStore>();
    store->setDefinition(sampleDefinition());
    // Five is the number of lines in sampleRows; a different count means some row was refused.
    if (store->importText(QString::fromUtf8(sampleRows())) != 5)
        fail("the sample rows do not import", store->lastError());
    // Makes the second row current; rows count from 1 here, so this is the row whose sl and rq
    // fields are empty.
    store->setRow(2);
    return store;
}

} // namespace fuzz
