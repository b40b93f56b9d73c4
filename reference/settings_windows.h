#pragma once

#include "dataedit/w_dataeditsimp.h"

// Makes a settings window an administrator's: each Save and Delete in it checks the right as it
// runs, and logging off closes it. Every settings window does this as it is built.
void administratorOnly(w_dataeditsimp &w);

// The settings windows that are the data-edit window as it is, with their own title and the
// list and edit views of their table.

class w_ks : public w_dataeditsimp {  // departments
    Q_OBJECT
public:
    w_ks();
};

class w_ys : public w_dataeditsimp {  // doctors
    Q_OBJECT
public:
    w_ys();
};

class w_sfxm : public w_dataeditsimp {  // charge items
    Q_OBJECT
public:
    w_sfxm();

protected:
    // An item name that the receipt's boxes for its category would cut is told at once. A
    // default amount is money to the cent: a place beyond is refused.
    int ue_itemchanged(long row, int column, const QString &text) override;
    // Text that is no amount at all is refused in the default amount's field as a place beyond
    // the cent is: the focus stays there and nothing is saved with it.
    int ue_itemerror(long row, int column) override;
};

class w_sfxmbxbl : public w_dataeditsimp {  // per-item reimbursement ratios
    Q_OBJECT
public:
    w_sfxmbxbl();
};

class w_bxbl : public w_dataeditsimp {  // general reimbursement ratios
    Q_OBJECT
public:
    w_bxbl();
};

class w_jsfs : public w_dataeditsimp {  // settlement methods
    Q_OBJECT
public:
    w_jsfs();

protected:
    // A settlement method that the receipt's box would cut is told at once.
    int ue_itemchanged(long row, int column, const QString &text) override;
};
