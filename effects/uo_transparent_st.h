#pragma once

#include "effects/transparent_static_text.h"

// A transparent static text in 10-point Arial, empty at first.
class uo_transparent_st : public TransparentStaticText {
    Q_OBJECT

public:
    explicit uo_transparent_st(QWidget *parent = nullptr);
};
