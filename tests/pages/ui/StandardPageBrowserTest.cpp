// The Standard page in the preview's browser with JavaScript switched on, as an
// ordinary browser would open the saved "output.html": no script of a hostile
// document runs and no request leaves the page, whatever the document holds;
// nor in the page that says why nothing was recovered.
#include "app/App.h"
#include "document/DocXml.h"
#include "pages/AbortedPage.h"
#include "platform/qt/SimpleBrowser.h"
#include "tests/common/TempDir.h"
#include "tests/document/HostileTexts.h"
#include "tests/qt/QtTestUtil.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

// Every request the page makes, allowed or not.
class Recorder : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        QMutexLocker lock(&mutex);
        urls.push_back(info.requestUrl());
    }
    QList<QUrl> take() {
        QMutexLocker lock(&mutex);
        return std::exchange(urls, {});
    }

private:
    QMutex mutex;
    QList<QUrl> urls;
};

class StandardPageBrowser : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        parent.resize(800, 500);
        browser = new platform::SimpleBrowser(&parent);
        parent.show();
        ASSERT_TRUE(browser->create(QRect(10, 10, 760, 460)));
        QWebEnginePage* page = browser->view()->page();
        page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        page->setUrlRequestInterceptor(&recorder);
    }

    // Shows the file and waits until it is in and its scripts had time to run.
    void Show(const std::filesystem::path& file) {
        QSignalSpy finished(browser, &platform::SimpleBrowser::loadFinished);
        recorder.take();
        browser->navigate(QString::fromStdString(file.string()));
        ASSERT_TRUE(qttest::waitUntil([&] { return finished.count() > 0; }, 30000));
        QTest::qWait(300);
    }

    // The page of a document as the Standard save writes it.
    std::filesystem::path PageOf(const std::string& body, const std::string& name) {
        const auto xml = dir.path() / (name + ".xml");
        testutil::writeFile(xml, "<?xml version=\"1.0\"?><w:document xmlns:w=\"urn:w\"><w:body>" +
                                     body + "</w:body></w:document>");
        GetApp().m_bProcessRunning = 1;
        DocXml doc;
        EXPECT_TRUE(doc.Open(xml));
        doc.ScanMarkers();
        doc.RemoveTableInnerMarkers();
        doc.ExtractItems();
        const auto page = dir.path() / (name + ".html");
        doc.WriteHtml(page);
        GetApp().m_bProcessRunning = 0;
        return page;
    }

    // The document's addresses point at the test's own server.
    std::string Local(std::string body) const {
        const std::string from = "127.0.0.1:9";
        const std::string to = "127.0.0.1:" + std::to_string(server.serverPort());
        for (std::size_t at = body.find(from); at != std::string::npos;
             at = body.find(from, at + to.size()))
            body.replace(at, from.size(), to);
        return body;
    }

    // Shows `html` with a script and a picture from the test's server put at
    // the start of its body: neither may do anything.
    void ExpectScriptForbidden(const std::string& html, const std::string& name) {
        const std::size_t body = html.find("<body>") + 6;
        ASSERT_NE(body, std::string::npos + 6);
        const std::string script = hostile::kScript + "<img src=\"http://127.0.0.1:" +
                                   std::to_string(server.serverPort()) + "/x.png\">";
        const auto guarded = dir.path() / name;
        testutil::writeFile(guarded, html.substr(0, body) + script + html.substr(body));
        Show(guarded);
        EXPECT_NE(browser->view()->title(), QStringLiteral("ran"));
        EXPECT_EQ(recorder.take().size(), 1); // the page itself
        EXPECT_FALSE(server.hasPendingConnections());
    }

    testutil::TempDir dir;
    QTcpServer server;
    QWidget parent;
    platform::SimpleBrowser* browser = nullptr;
    Recorder recorder;
};

TEST_F(StandardPageBrowser, HostilePagesRunNothingAndLoadNothing) {
    for (const hostile::Case& c : hostile::Cases()) {
        SCOPED_TRACE(c.name);
        const auto page = PageOf(Local(c.body), c.name);
        Show(page);
        EXPECT_NE(browser->view()->title(), QStringLiteral("ran"));
        const QList<QUrl> requests = recorder.take();
        for (const QUrl& url : requests)
            EXPECT_EQ(url, QUrl::fromLocalFile(QString::fromStdString(page.string())))
                << url.toString().toStdString();
        EXPECT_EQ(browser->blockedRequests(), 0);
        EXPECT_FALSE(server.hasPendingConnections());
    }
}

// The page's own head forbids script even where some would reach the page; the
// same script without that head runs, so the browser here does run scripts.
TEST_F(StandardPageBrowser, ThePagesHeadForbidsScript) {
    const auto page = PageOf(hostile::Para(hostile::Run("text")), "plain");
    ExpectScriptForbidden(testutil::readFile(page), "guarded.html");

    const auto bare = dir.path() / "bare.html";
    testutil::writeFile(bare, "<html><body>" + hostile::kScript + "</body></html>");
    Show(bare);
    EXPECT_EQ(browser->view()->title(), QStringLiteral("ran"));
}

// The page that takes the waiting page's place when nothing was recovered
// carries the rendition's policy.
TEST_F(StandardPageBrowser, ThePageThatSaysWhyNothingWasRecoveredForbidsScriptToo) {
    const QString html =
        AbortedPageHtml(QStringLiteral("Report.dotx"), StepResult::Failed(kReasonNotZip));
    ExpectScriptForbidden(html.toStdString(), "aborted.html");
}

} // namespace
