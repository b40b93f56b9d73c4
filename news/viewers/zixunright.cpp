#include "news/viewers/viewer.h"

int main(int argc, char **argv)
{
    return news::viewers::runViewer(argc, argv, {"zixunright", "w_popuright"});
}
