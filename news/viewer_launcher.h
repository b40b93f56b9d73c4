#pragma once

#include <QString>
#include <QTimer>

namespace news {

// Starts a news viewer program with one web address, at once or once after a delay in seconds,
// and never talks to it afterwards. The viewer is one of the program's own small programs,
// started from the program's folder without a shell: the address reaches it whole as its one
// argument, whatever blanks, quotes or semicolons it holds. Nothing is reported; a viewer that
// cannot be started is simply not started.
class ViewerLauncher {
public:
    explicit ViewerLauncher(QString program);
    virtual ~ViewerLauncher();  // destructor: stops the timer, dropping a pending start
    ViewerLauncher(const ViewerLauncher &) = delete;
    ViewerLauncher &operator=(const ViewerLauncher &) = delete;

    // Stores the address; starts the viewer now when ai_time is 0 or less, otherwise after
    // ai_time seconds. The address is read when the viewer starts, so a later call changes what
    // a pending start shows; a later delay replaces a pending one.
    void uf_setzixun(const QString &as_wz, int ai_time);
    // The end of the delay: starts the viewer once.
    void timer();

    // The folder the viewer is started from: the program's own unless set (tests).
    void setProgramFolder(const QString &folder) { m_folder = folder; }
    QString programPath() const;

    QString is_wz() const { return m_address; }
    const QTimer &delayTimer() const { return m_timer; }

private:
    void startViewer() const;

    QString m_program;
    QString m_folder;
    QString m_address;
    QTimer m_timer;
};

} // namespace news
