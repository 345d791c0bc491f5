#pragma once
// The browser of the Standard preview: a QWebEngineView that shows local
// files only. It starts on "about:blank", has no context menu, shows no dialog
// of its own (script dialogs, certificate questions, console output) and runs
// no scripts, and works offline: it has a private in-memory profile, and every
// request for a scheme other than local ones (file, data, about, qrc, blob, cid)
// is blocked before it leaves the program. loadFinished tells when a page is in,
// renderProcessEnded when the process that draws the pages has ended (a later
// navigation starts a new one).

#include <QUrl>
#include <QWidget>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace platform {

class SimpleBrowser : public QWidget {
    Q_OBJECT
public:
    explicit SimpleBrowser(QWidget* parent = nullptr);
    ~SimpleBrowser() override;

    // Places the browser at `rect` (pixels of the parent), loads "about:blank"
    // and returns once it has loaded (false when that took longer than
    // timeoutMs, or the render process ended first). User-interface thread.
    bool create(const QRect& rect, int timeoutMs = 30000);

    // Shows a local file. Any thread.
    void navigate(const QString& localPath);
    void navigateUrl(const QUrl& url);

    // Drops the page shown and everything the browser holds for it, and shows
    // "about:blank" in a fresh page. User-interface thread.
    void clear();

    QUrl url() const;
    QWebEngineView* view() const { return m_view; }
    // Requests blocked since the browser was made (for tests).
    int blockedRequests() const;

signals:
    void loadFinished(bool ok);
    // The render process of the page shown ended (crashed, was killed, or
    // could not start); the page is gone from the view.
    void renderProcessEnded();

private:
    // A silent page without scripts, in the browser's own profile.
    QWebEnginePage* makePage();

    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    class Interceptor;
    Interceptor* m_interceptor = nullptr;
};

} // namespace platform
