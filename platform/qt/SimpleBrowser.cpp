/*
 * Wraps a web view in a widget whose profile keeps its data in memory, whose pages run no scripts
 * or plugins and stay silent, and whose interceptor lets only local schemes load while counting
 * the rest. makePage builds every page the same way, and create waits for a first blank load
 * before navigation is used.
 */
#include "platform/qt/SimpleBrowser.h"

#include "platform/qt/UiThread.h"

#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <atomic>

namespace platform {

class SimpleBrowser::Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        // The scheme is compared after lower-casing, so HTTPS or Http is blocked just like https.
        static const QStringList local = {QStringLiteral("file"),  QStringLiteral("data"),
                                          QStringLiteral("about"), QStringLiteral("qrc"),
                                          QStringLiteral("blob"),  QStringLiteral("cid")};
        if (!local.contains(info.requestUrl().scheme().toLower())) {
            info.block(true);
            ++blocked;
        }
    }

    std::atomic<int> blocked{0};
};

namespace {

// A page that keeps quiet: no script dialogs, no console, no certificate
// exceptions.
class SilentPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptAlert(const QUrl&, const QString&) override {}
    // Confirm and prompt both answer false, as if cancelled.
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}
};

} // namespace

SimpleBrowser::SimpleBrowser(QWidget* parent) : QWidget(parent) {
    // No storage name: an off-the-record profile that writes nothing to disk.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setSpellCheckEnabled(false);
    // The interceptor is owned by this widget, as the profile is.
    m_interceptor = new Interceptor(this);
    m_profile->setUrlRequestInterceptor(m_interceptor);

    m_view = new QWebEngineView(this);
    // makePage uses both m_profile and m_view, so it must come after both exist.
    m_view->setPage(makePage());
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_view, &QWebEngineView::loadFinished, this, &SimpleBrowser::loadFinished);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

QWebEnginePage* SimpleBrowser::makePage() {
    auto* page = new SilentPage(m_profile, m_view);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    page->setAudioMuted(true);
    // This is forwarded for create, which stops waiting when the renderer ends.
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this] { emit renderProcessEnded(); });
    return page;
}

// The page must go before its profile.
SimpleBrowser::~SimpleBrowser() {
    // Deleting the view here takes its child pages with it before the base destructor deletes the
    // profile, another child of this widget.
    delete m_view;
}

bool SimpleBrowser::create(const QRect& rect, int timeoutMs) {
    setGeometry(rect);
    QEventLoop loop;
    bool loaded = false;
    bool ended = false;
    // The handlers use the loop as their context and are disconnected before returning, so a later
    // load never touches these dead locals.
    const auto done = connect(this, &SimpleBrowser::loadFinished, &loop, [&] {
        loaded = true;
        loop.quit();
    });
    const auto gone = connect(this, &SimpleBrowser::renderProcessEnded, &loop, [&] {
        ended = true;
        loop.quit();
    });
    // The timeout only quits the loop and leaves both flags false, so create returns false.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    m_view->setUrl(QUrl(QStringLiteral("about:blank")));
    // If a flag was already set during setUrl, the loop would wait for nothing. While it runs,
    // ExcludeUserInputEvents keeps clicks out.
    if (!loaded && !ended)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(done);
    disconnect(gone);
    return loaded && !ended;
}

void SimpleBrowser::navigate(const QString& localPath) {
    // A local path becomes a file URL, a scheme the interceptor lets through.
    navigateUrl(QUrl::fromLocalFile(localPath));
}

void SimpleBrowser::navigateUrl(const QUrl& target) {
    // target is captured by reference because the caller waits for the call to finish.
    callOnUiThread([this, &target] { m_view->setUrl(target); });
}

// Navigating the old page to "about:blank" would leave its renderer's memory in
// use; a page of its own lets the old one and its renderer go.
void SimpleBrowser::clear() {
    QWebEnginePage* old = m_view->page();
    // The new page gets the same settings and connections, and the old one is deleted only once
    // the view holds the new one.
    m_view->setPage(makePage());
    delete old;
    m_view->setUrl(QUrl(QStringLiteral("about:blank")));
}

QUrl SimpleBrowser::url() const {
    return callOnUiThread([this] { return m_view->url(); });
}

int SimpleBrowser::blockedRequests() const {
    // This is not passed to the user-interface thread; the atomic read works from any thread.
    return m_interceptor->blocked.load();
}

} // namespace platform
