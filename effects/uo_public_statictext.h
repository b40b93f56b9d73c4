#pragma once

#include "effects/transparent_static_text.h"

// A transparent static text in 9-point Song, switched off.
class uo_public_statictext : public TransparentStaticText {
    Q_OBJECT

public:
    explicit uo_public_statictext(QWidget *parent = nullptr);
};
