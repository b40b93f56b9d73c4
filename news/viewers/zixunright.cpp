#include "news/viewers/viewer.h"

int main(int argc, char **argv)
{
    return news::viewers::runViewer(argc, argv, {"zixunright", QStringLiteral("最新消息"), QSize(336, 280)});
}
