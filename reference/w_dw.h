#pragma once

#include "dataedit/w_dataeditsimp.h"

// The unit settings: the one row of table dw can be modified, never added or deleted. Start-up
// reads the settings, so closing after a save offers to restart the program.
class w_dw : public w_dataeditsimp {
    Q_OBJECT
public:
    w_dw();

    bool ib_modified = false;  // Save has run in this window

    void ue_save() override;

protected:
    void closing() override;
    // A unit name or hospital type that the receipt's box would cut is told at once.
    int ue_itemchanged(long row, int column, const QString &text) override;
};
