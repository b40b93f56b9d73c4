// The advertisement list: the XML handed over by the web site, and the state file left behind.
#include "fuzz_support.h"

#include "news/u_ggmanger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class NullPane : public news::AdvertPane {
public:
    void navigate(const QString &address) override { last = address; }
    QString last;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    // The state file lives in the working directory: a folder of the run's own while the input
    // runs (and back afterwards, since the fuzzer reads its corpus by relative paths).
    static QTemporaryDir folder;
    struct InFolder {
        QString previous = QDir::currentPath();
        InFolder() { QDir::setCurrent(folder.path()); }
        ~InFolder() { QDir::setCurrent(previous); }
    } inFolder;

    fuzz::Input in(data, size);
    const std::uint8_t choices = in.byte();
    const QByteArray type = in.piece();
    const QByteArray state = in.piece();
    const QByteArray xml = in.rest();

    {
        QFile f(QString::fromLatin1(news::u_ggmanger::stateFile));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fuzz::fail("cannot write the state file");
        f.write(state);
    }
    for (const QString &list : fuzz::decodings(xml)) {
        NullPane pane;
        news::u_ggmanger manager;
        manager.setReachCheck([choices](const QString &, const news::ReachAnswer &answer) {
            answer((choices & 1) != 0);
        });
        manager.uf_setggdata2(&pane, list, QString::fromUtf8(type));
        for (int step = 0; step < (choices >> 1) % 5; ++step)
            manager.timer();
        manager.uf_listgg();
    }
    return 0;
}
