#pragma once

#include "platform/dataview/view.h"

#include <QScrollArea>

// The receipt form over the item grid as the entry window pairs them, in a container that
// scrolls both ways; a development object that nothing creates (see w_test.h).
class vu_sj : public QScrollArea {
    Q_OBJECT
public:
    explicit vu_sj(QWidget *parent = nullptr);

    platform::dataview::DataView *dw_1 = nullptr; // d_sfsj
    platform::dataview::DataView *dw_2 = nullptr; // d_retrievesfsjsfxm
};
