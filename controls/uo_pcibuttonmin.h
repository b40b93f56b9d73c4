#pragma once

#include "controls/caption_picture_button.h"

// The caption-and-picture button of the data-edit windows, with a switched-off picture s_up3
// and the user event ue_enabled (true: normal look, false or null: switched off). Switching
// off changes the look only; a container that wants the mouse ignored also disables the
// widget.
class uo_pcibuttonmin : public CaptionPictureButton {
    Q_OBJECT

public:
    struct Design {
        QString s_up1;
        QString s_up2;
        QString s_up3;
        QString s_tag;
        QString s_text;
    };

    explicit uo_pcibuttonmin(QWidget *parent = nullptr, const QString &name = QStringLiteral("uo_pcibuttonmin"),
                             const Design &design = {});

    QString s_up3;

    virtual void ue_enabled(bool b_enabled);

protected:
    QString disabledPicture() const override { return s_up3; }
};
