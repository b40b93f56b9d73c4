#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

// Picture files named by file name, as the windows' descriptions give them ("xtdl.bmp",
// "resource\min.bmp"), and the picture control that shows one.
namespace platform::win {

// Where a named picture is looked for, in this order: the current directory (the program's
// data folder), its images/ and resources/images/ folders, then the folders added below. A
// backslash in a name separates folders, and letter case is ignored as on the system the names
// were written for. Returns the file's absolute path, or an empty string when none exists.
QString findPicture(const QString &name);
QPixmap loadPicture(const QString &name);
// A further folder to look in, after the standard ones (tests, tools run outside the data folder).
void addPictureFolder(const QString &folder);
void removePictureFolder(const QString &folder);

// A picture control: shows the picture file named by pictureName. With originalSize (the
// default) the picture shows at its own size and the control takes that size; otherwise it is
// stretched over the control. A name that finds no file leaves the control without a picture
// and its size as it was.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    QString pictureName() const { return m_pictureName; }
    void setPictureName(const QString &name);
    bool originalSize() const { return m_originalSize; }
    void setOriginalSize(bool original);
    bool hasPicture() const { return !m_picture.isNull(); }
    QPixmap picture() const { return m_picture; }

    // The control's general-purpose text, free for its holder's use.
    QString tag;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_pictureName;
    QPixmap m_picture;
    bool m_originalSize = true;
};

} // namespace platform::win
