#pragma once

#include "controls/caption_picture_button.h"

// The caption-and-picture button of the frame's toolbar. It has no switched-off look: its
// normal picture serves as the disabled one.
class uo_pcibutton : public CaptionPictureButton {
    Q_OBJECT

public:
    struct Design {
        QString s_up1;
        QString s_up2;
        QString s_tag;
        QString s_text;
    };

    explicit uo_pcibutton(QWidget *parent = nullptr, const QString &name = QStringLiteral("uo_pcibutton"),
                          const Design &design = {});
};
