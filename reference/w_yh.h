#pragma once

#include "dataedit/w_dataeditsimp.h"

// The users. A password is stored only as its salted digest. The form never holds a stored
// password: its password field starts empty, an untouched field is not written, and only what
// is typed into it in this edit is digested, right before the row is written.
class w_yh : public w_dataeditsimp {
    Q_OBJECT
public:
    w_yh();

    void ue_save() override;

protected:
    int wf_beforeupdate() override;
    // A save or a delete that would leave no user with the administrator's right is refused; two
    // at once on two workstations end one after the other (reference/administrators.h).
    int wf_beforewrite() override;
    int wf_beforecommit() override;
    void wf_editloaded() override;
    int ue_itemchanged(long row, int column, const QString &text) override;

private:
    bool ib_typed = false;  // a password was typed into the field since it was last digested
    QString is_typed;       // that password while its digest waits to be stored
};
