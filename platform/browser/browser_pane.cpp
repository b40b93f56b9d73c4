#include "platform/browser/browser_pane.h"

#include "platform/browser/local_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QQuickWidget>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

namespace platform::browser {

namespace {

// Pages in a clinic's pane talk to nobody: their console, alerts, questions and prompts go
// nowhere instead of into the log or a dialog over the cashier's work.
class QuietPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                  const QString &) override
    {
    }
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override
    {
        return false;
    }
    // A link to a file the pane may not load opens nothing, and the page stays.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override { return mayLoad(url); }
};

// One profile for every pane of the process, kept in memory only; it refuses every download.
QWebEngineProfile *sharedProfile()
{
    static QWebEngineProfile *profile = [] {
        QWebEngineProfile *p = QWebEngineProfile::defaultProfile();
        QObject::connect(p, &QWebEngineProfile::downloadRequested, p,
                         [](QWebEngineDownloadRequest *download) { download->cancel(); });
        p->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        guardLocalFiles(p);
        return p;
    }();
    return profile;
}

// The engine's views draw through a GPU surface, and Qt cannot change the surface of a native
// window that exists: a window shown without one is destroyed and made anew when its first view
// arrives. A window manager then meets a new window, which has lost its maximised state and its
// place. A hidden widget of the views' own kind, given to the window before it first shows, makes
// Qt create the window with that surface from the start.
const QString surfaceStandIn = QStringLiteral("browser_surface");

void prepareSurface(QWidget *window)
{
    if (window->findChild<QQuickWidget *>(surfaceStandIn, Qt::FindDirectChildrenOnly))
        return;
    auto *standIn = new QQuickWidget(window);
    standIn->setObjectName(surfaceStandIn);
    standIn->setFocusPolicy(Qt::NoFocus);
    standIn->setAttribute(Qt::WA_TransparentForMouseEvents);
    standIn->hide();
}

} // namespace

void prepareWebEngine()
{
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web engine's own logging and the pages' console stay out of the terminal; a person
    // who wants them sets QTWEBENGINE_CHROMIUM_FLAGS or QT_LOGGING_RULES, which win over these.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-logging --log-level=3");
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webengine*=false\njs.*=false"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

BrowserPane::BrowserPane(const QString &name, QWidget *parent) : QWidget(parent), m_name(name)
{
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
    if (parent)
        prepareSurface(parent->window());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

BrowserPane::~BrowserPane()
{
    // The page goes before the view so that nothing it reports reaches a half-destroyed pane.
    if (m_view) {
        disconnect(m_view, nullptr, this, nullptr);
        delete m_view->page();
    }
}

void BrowserPane::createEngine()
{
    m_view = new QWebEngineView(this);
    m_view->setObjectName(m_name + QStringLiteral("_view"));
    m_view->setFocusPolicy(Qt::ClickFocus);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    auto *page = new QuietPage(sharedProfile(), m_view);
    page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, m_scrollBars);
    m_view->setPage(page);
    layout()->addWidget(m_view);
    // A click puts the keyboard into the page: a screen reader then names it by what it shows.
    connect(page, &QWebEnginePage::titleChanged, m_view, &QWidget::setAccessibleName);
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        // A link to a file the pane may not load is stopped before it starts: the page shown
        // stays, as loaded as it was.
        if (!mayLoad(info.url()))
            return;
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            m_loaded = false;
            return;
        }
        m_loaded = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
        emit loadFinished(m_loaded);
    });
}

bool BrowserPane::navigate(const QString &pathOrAddress)
{
    const QString target = pathOrAddress.trimmed();
    if (target.isEmpty())
        return false;
    // A bare file name is a page in the current folder (the program's data folder).
    const QUrl url = QUrl::fromUserInput(target, QDir::currentPath(), QUrl::AssumeLocalFile);
    QUrl shown;
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        if (!info.isFile() || !info.isReadable() || !mayLoadLocalFile(info.absoluteFilePath()))
            return false;
        shown = QUrl::fromLocalFile(info.absoluteFilePath());
        m_location = info.absoluteFilePath();
    } else if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        shown = url;
        m_location = url.toString();
    } else {
        return false;
    }
    if (!m_view)
        createEngine();
    m_loaded = false;
    m_view->load(shown);
    return true;
}

bool BrowserPane::runScript(const QString &script, ScriptAnswer answer)
{
    if (!m_view || !m_loaded)
        return false;
    QPointer<BrowserPane> self(this);
    m_view->page()->runJavaScript(script, [self, answer = std::move(answer)](const QVariant &value) {
        if (self && answer)
            answer(value);
    });
    return true;
}

void BrowserPane::setScrollBarsShown(bool shown)
{
    m_scrollBars = shown;
    if (m_view)
        m_view->page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, shown);
}

void BrowserPane::stop()
{
    if (m_view)
        m_view->stop();
}

} // namespace platform::browser
