#pragma once

#include "news/viewer_launcher.h"

namespace news {

// Starts the news viewer "zixun" (the centred news pop-up) with an address.
class u_zixunmanger : public ViewerLauncher {
public:
    static constexpr const char *program = "zixun";
    u_zixunmanger() : ViewerLauncher(QString::fromLatin1(program)) {}
};

} // namespace news
