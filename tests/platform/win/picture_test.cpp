/*
 * Tests picture lookup. findPicture resolves a name against the current data folder, then its
 * images folder, then resources/images, and also any folder added with addPictureFolder. It
 * ignores letter case, accepts backslash separators, and returns an empty path for nothing found.
 * loadPicture loads the file it finds, and PictureBox sizes itself to its picture. DataFolder
 * makes a temporary directory current for one test, so relative names resolve inside it.
 */
#include "platform/win/picture.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::win;

namespace {

// Runs the test in a data folder of its own.
class DataFolder {
public:
    // The previous folder is saved before switching, and the destructor switches back to it.
    DataFolder() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~DataFolder() { QDir::setCurrent(m_previous); }

    QString path(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }

    // A picture of the given size; its width tells the copies apart.
    void picture(const QString &relative, QSize size) const
    {
        // Creates any subfolders in the relative path before saving into them.
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        // An ASSERT here ends only this helper, not the calling test.
        ASSERT_TRUE(image.save(path(relative), "BMP"));
    }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

} // namespace

TEST(Pictures, NamesAreLookedForInTheDataFolderFirst)
{
    DataFolder data;
    QTemporaryDir extra;
    addPictureFolder(extra.path());
    data.picture(QStringLiteral("a.bmp"), {1, 1});
    data.picture(QStringLiteral("images/a.bmp"), {2, 1});
    data.picture(QStringLiteral("images/b.bmp"), {2, 1});
    data.picture(QStringLiteral("resources/images/b.bmp"), {3, 1});
    data.picture(QStringLiteral("resources/images/c.bmp"), {3, 1});
    // Saved outside the data folder, so it can only be found through the added folder; its width
    // is 4.
    QImage(QSize(4, 1), QImage::Format_RGB32).save(QDir(extra.path()).filePath(QStringLiteral("d.bmp")), "BMP");
    // Mixed case on disk, so lookups that spell it differently show that case is ignored.
    data.picture(QStringLiteral("resource/Min.BMP"), {5, 1});

    struct Case {
        const char *name;
        QString found;
    };
    const Case cases[] = {
        {"a.bmp", data.path(QStringLiteral("a.bmp"))},
        {"b.bmp", data.path(QStringLiteral("images/b.bmp"))},
        {"c.bmp", data.path(QStringLiteral("resources/images/c.bmp"))},
        {"d.bmp", QDir(extra.path()).filePath(QStringLiteral("d.bmp"))},
        {"A.BMP", data.path(QStringLiteral("a.bmp"))},                  // letter case ignored
        {"resource\\min.bmp", data.path(QStringLiteral("resource/Min.BMP"))}, // backslash folders
        {"Resource\\MIN.bmp", data.path(QStringLiteral("resource/Min.BMP"))},
        {"missing.bmp", QString()},
        {"", QString()},
        {"images", QString()}, // a folder is no picture
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Paths are compared in canonical form; a missing file gives an empty path on both sides.
        EXPECT_EQ(QFileInfo(findPicture(QString::fromUtf8(c.name))).canonicalFilePath(), QFileInfo(c.found).canonicalFilePath());
    }
    // b.bmp resolves to images/b.bmp, width 2, ahead of the 3-wide copy in resources/images.
    EXPECT_EQ(loadPicture(QStringLiteral("b.bmp")).width(), 2);
    EXPECT_TRUE(loadPicture(QStringLiteral("missing.bmp")).isNull());
    removePictureFolder(extra.path());
    // Once its folder is removed, d.bmp is no longer found.
    EXPECT_TRUE(findPicture(QStringLiteral("d.bmp")).isEmpty());
}

TEST(Pictures, APictureControlTakesThePicturesSizeAndKeepsItsOwnWithoutOne)
{
    DataFolder data;
    data.picture(QStringLiteral("big.bmp"), {76, 32});
    PictureBox box;
    box.resize(10, 10);

    // With original size on, loading a picture resizes the box from 10 by 10 to the picture's 76
    // by 32.
    box.setPictureName(QStringLiteral("big.bmp"));
    EXPECT_TRUE(box.hasPicture());
    EXPECT_EQ(box.size(), QSize(76, 32));

    // A name that resolves to nothing is kept, the picture is dropped and the box keeps its size.
    box.setPictureName(QStringLiteral("nowhere.bmp"));
    EXPECT_EQ(box.pictureName(), QStringLiteral("nowhere.bmp"));
    EXPECT_FALSE(box.hasPicture());
    EXPECT_EQ(box.size(), QSize(76, 32));

    // With original size off, the picture is stretched over the box, which stays 20 by 20 until
    // original size is turned back on.
    box.setOriginalSize(false);
    box.resize(20, 20);
    box.setPictureName(QStringLiteral("big.bmp"));
    EXPECT_EQ(box.size(), QSize(20, 20)); // stretched over the control instead
    box.setOriginalSize(true);
    EXPECT_EQ(box.size(), QSize(76, 32));
}
