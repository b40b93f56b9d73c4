/*
 * Entry point of the zixun viewer; all of the work is done in runViewer.
 */
#include "news/viewers/viewer.h"

int main(int argc, char **argv)
{
    return news::viewers::runViewer(argc, argv, {"zixun", "w_zixun", "Shows a web address in the news pop-up \"新闻资讯\"."});
}
