/*
 * Entry point of the zixunright viewer, which opens the w_popuright pop-up.
 */
#include "news/viewers/viewer.h"

int main(int argc, char **argv)
{
    return news::viewers::runViewer(argc, argv,
                                    {"zixunright", "w_popuright", "Shows a web address in the lower-right pop-up \"最新消息\"."});
}
