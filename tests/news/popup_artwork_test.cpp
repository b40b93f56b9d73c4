#include "platform/os/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

// The pop-ups name their pictures as written on the system they came from ("resource\zixun.BMP"),
// relative to no particular folder: they are delivered beside the programs, in resource/.
TEST(PopupArtwork, EveryPictureThePopupsNameLiesBesideTheProgramsAtItsSize)
{
    struct Case {
        const char *name;
        QSize size;  // pixels: the windows' pictures and buttons in layout units at 96 dpi
    };
    const Case cases[] = {
        {"resource\\zixun.BMP", {594, 427}},          {"resource\\zixun.bmp", {594, 427}},
        {"resource\\popuright336x280.BMP", {346, 310}}, {"resource\\popurightm.BMP", {217, 159}},
        {"resource\\min.bmp", {29, 20}},             {"resource\\min2.bmp", {29, 20}},
        {"resource\\close.bmp", {37, 20}},           {"resource\\close2.bmp", {37, 20}},
        {"resource\\closeright.bmp", {37, 20}},      {"resource\\closeright2.bmp", {37, 20}},
    };
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QDir::rootPath());  // the current folder plays no part
    for (const Case &c : cases) {
        const QString path = platform::os::findProgramFile(QString::fromLatin1(c.name));
        ASSERT_FALSE(path.isEmpty()) << c.name;
        EXPECT_EQ(QFileInfo(path).absolutePath(),
                  QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resource")));
        EXPECT_EQ(QImage(path).size(), c.size) << c.name;
    }
    for (const char *missing : {"resource\\nothing.bmp", "zixun.bmp", "", "..\\bin\\resource\\min.bmp"})
        EXPECT_TRUE(platform::os::findProgramFile(QString::fromLatin1(missing)).isEmpty()) << missing;
    QDir::setCurrent(previous);
}
