#pragma once

#include "platform/dataview/view.h"
#include "utility/work_sheet.h"

#include <QRect>
#include <QSize>

#include <memory>

class QPushButton;

namespace platform::browser { class BrowserPane; }
namespace platform::dataview { class DataStore; }
namespace news { class u_ggmanger; }

namespace queries {

// Where the query sheet puts its controls for a window of a given size (layout units): the
// report fills the window but for a column on the right for the right pane, the four buttons sit
// in one row under the report, 20 apart, and the bottom pane fills the room left of them. No size
// goes below zero however small the window, and the buttons keep their order and stay inside its
// left edge.
struct QueryLayout {
    QRect ole_rightson, dw_1, cb_4, cb_3, cb_2, cb_1, ole_bottomson;
};
QueryLayout layoutQuerySheet(QSize window);

} // namespace queries

// The query sheet "查询打印": a report chosen and filtered through the criteria dialog w_cxtj,
// exported to a spreadsheet file on request.
class w_cxdy : public utility::WorkSheet {
    Q_OBJECT
public:
    w_cxdy();
    ~w_cxdy() override;

    platform::browser::BrowserPane *ole_bottomson = nullptr;
    platform::dataview::DataView *dw_1 = nullptr;  // the report: d_reportbmp until the first query
    QWidget *ole_config = nullptr;
    platform::browser::BrowserPane *ole_rightson = nullptr;
    QPushButton *cb_4 = nullptr;  // 查询
    QPushButton *cb_3 = nullptr;  // 导出
    QPushButton *cb_2 = nullptr;  // 打印, never enabled
    QPushButton *cb_1 = nullptr;  // 关闭

    std::unique_ptr<platform::dataview::DataStore> ids_ggdata;
    std::unique_ptr<news::u_ggmanger> iu_setggbottomson;  // advertisements of ole_bottomson
    std::unique_ptr<news::u_ggmanger> iu_setggrightson;   // advertisements of ole_rightson

    void ue_opened() override;
    // A hook without behaviour on this sheet; ue_opened posts it all the same.
    void ue_getggconfig() {}
    void ue_listgg(const QString &ggdata);

    // The buttons' handlers, callable as a click would run them.
    void clickQuery();
    void clickExport();

protected:
    void open() override;
    void closing() override;
    void layoutControls(QSize units) override;
};
