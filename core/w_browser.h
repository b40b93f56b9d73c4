#pragma once

#include "platform/ui/window.h"

namespace platform::browser { class BrowserPane; }

// A stand-alone window with one browser pane; nothing in the system opens it or navigates it.
class w_browser : public platform::ui::Window {
    Q_OBJECT
public:
    w_browser();
    platform::browser::BrowserPane *ole_title;
};
