#pragma once

#include "platform/dataview/view.h"
#include "platform/ui/window.h"

class QGroupBox;
class QLabel;
class QPushButton;

// Per-item reimbursement ratios shown from the text file "收费项目报销比例.txt" in the current
// directory (GBK, one tab-separated line per row: category, visit type, item, ratio). It reads
// and writes no table.
class w_sgxmbxbl : public platform::ui::Window {
    Q_OBJECT
public:
    w_sgxmbxbl();

    QGroupBox *gb_1 = nullptr;
    platform::dataview::DataView *dw_1 = nullptr;
    QLabel *st_1 = nullptr;
    QPushButton *cb_4 = nullptr;

    static QString fileName() { return QStringLiteral("收费项目报销比例.txt"); }

protected:
    void open() override;
    void keyPressEvent(QKeyEvent *event) override;
};

// Rows of the file appended to a store of d_editbxblts: the number read, or -1 with nothing
// added when the file cannot be read or a line is not four fields with a numeric ratio.
long importRatioFile(platform::dataview::DataStore &store, const QString &path);
