#pragma once

#include "platform/ui/window.h"

namespace utility {

// A work sheet of the frame (the receipt, receipt-management and query windows): opens
// maximised, and asks before it closes.
class WorkSheet : public platform::ui::Window {
    Q_OBJECT
public:
    WorkSheet(const QString &name, const QString &title, int designWidth, int designHeight);

    // The controls laid out for the sheet's inner size in layout units; a minimised sheet keeps
    // its controls where they are.
    virtual void layoutControls(QSize units) { Q_UNUSED(units); }

    // The sheet's own start, once it is visible; each sheet has its own.
    virtual void ue_opened() {}

protected:
    // The sheets' way of opening: a window timer of ten seconds whose event does nothing, and
    // ue_opened posted, so that it runs once the sheet is visible.
    void startOpening();

    // "您确定要关闭当前窗口吗？": No keeps the sheet, and with it the frame, open.
    bool closeQuery() override;
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace utility
