#pragma once

#include "news/viewer_launcher.h"

namespace news {

// Starts the news viewer "zixunright" (the lower-right message pop-up) with an address.
class u_zixunrightmanger : public ViewerLauncher {
public:
    static constexpr const char *program = "zixunright";
    u_zixunrightmanger() : ViewerLauncher(QString::fromLatin1(program)) {}
};

} // namespace news
