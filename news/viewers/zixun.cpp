#include "news/viewers/viewer.h"

int main(int argc, char **argv)
{
    return news::viewers::runViewer(argc, argv, {"zixun", QStringLiteral("新闻资讯"), QSize(589, 352)});
}
