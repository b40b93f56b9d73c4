#pragma once

#include "effects/nvo_transparent.h"

#include <QLabel>

#include <memory>

// A static text drawn straight onto the picture behind it: it paints on the fixed background
// RGB(214, 211, 206), and its transparency service shows the captured background in every pixel
// of exactly that colour (text of that colour vanishes too). The pop-up windows place it as
// their caption and only set position, size, text and font.
class u_statictext : public QLabel {
    Q_OBJECT

public:
    explicit u_statictext(QWidget *parent = nullptr);
    ~u_statictext() override;

    static QColor backgroundColour() { return QColor(214, 211, 206); }

    std::unique_ptr<nvo_transparent> iuo_transparent;

protected:
    void paintEvent(QPaintEvent *event) override;
};
