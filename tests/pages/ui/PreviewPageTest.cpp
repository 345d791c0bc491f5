// The preview page driven like a user drives it: set up by the recovery-mode
// page, it recovers the input at once. Standard shows the rendition in the
// browser and the thumbnails, Advanced its log; a package without a main
// document, an input that cannot be read and a missing input end with their
// texts, and a Standard preview that recovers nothing says why in place of
// the waiting page; Stop answered No and Yes, and a Stop question that the
// end of the run closes; Back, Home, Close and Next refused while the worker
// runs; Next opens the save page. What the user sees is read from
// the widgets, what is left on disk from the work folder.
#include "pages/FilePreviewDlg.h"

#include "pages/RecoveryModeDlg.h"

#include "app/App.h"
#include "pages/SaveFilesDlg.h"
#include "pages/SaveSteps.h"
#include "platform/Folders.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/ReportList.h"
#include "platform/qt/SimpleBrowser.h"
#include "platform/qt/ThumbnailList.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/SmallTmpfs.h"
#include "tests/common/TempDir.h"
#include "tests/pages/SaveInputs.h"
#include "tests/pages/ui/FramePage.h"
#include "tests/qt/QtTestUtil.h"
#include "tests/qt/ScriptedMessageBoxes.h"
#include "tests/salvage/ZipBuilder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <tuple>

// Texts in failure messages as text.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

namespace fs = std::filesystem;

const QString kRefusal = QStringLiteral("Please wait while process is running.");
const QString kCompleted = QStringLiteral("Repairing process completed successfully.");
const QString kAborted = QStringLiteral("Repairing process aborted.");
// The status texts of a run with images, from the salvage on.
const QStringList kRunSteps = {
    QStringLiteral("Analyzing corrupt file...."),
    QStringLiteral("Please wait while images are extracting.."),
    QStringLiteral("Image extraction done.."),
    QStringLiteral("Scanning....(1/6)"),
    QStringLiteral("Analyzing....(2/6)"),
    QStringLiteral("Preparing....(3/6)"),
    QStringLiteral("Extracting....(4/6)"),
    QStringLiteral("Writing data ....(5/6)"),
    QStringLiteral("Verifying data ....(6/6)"),
    kCompleted,
};

std::string pngOf(QColor colour, int width = 40, int height = 30) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A package with a main document holding `marker` (none when empty) and the
// given images under word/media.
std::string writePackage(const fs::path& folder, const std::string& name, const std::string& marker,
                         const std::vector<std::pair<std::string, std::string>>& images) {
    std::vector<ziptest::Entry> entries = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
    };
    if (!marker.empty())
        entries.push_back({"word/document.xml", savetest::documentXml({marker, "second one"})});
    for (const auto& [entryName, bytes] : images)
        entries.push_back({"word/media/" + entryName, bytes, ziptest::Storage::Stored});
    const fs::path path = folder / name;
    testutil::writeFile(path, ziptest::buildPackage(entries).bytes);
    return path.string();
}

// The picture of thumbnail `row` as the list shows it.
QImage thumbnailImage(platform::ThumbnailList* list, int row) {
    return list->item(row)->icon().pixmap(QSize(200, 200)).toImage();
}

class PreviewPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        PageFrame::SetQuitHandler([this] { ++quits; });
        CQuorvelToolsMSWordRepProjApp& app = GetApp();
        app.m_nInputKind = INPUT_SINGLE_FILE;
        app.m_nRecoveryMode = RECOVERY_MODE_STANDARD;
        fs::create_directories(inputs);
        work = fs::path(app.GetTempFolder()).parent_path();
        app.m_strInputFile = writePackage(inputs, "Report.dotx", "Hello preview",
                                          {{"image1.png", pngOf(Qt::red)},
                                           {"image2.png", pngOf(Qt::blue, 30, 60)},
                                           {"image3.emf", "not a picture"}});

        home.reset(FramePage::make(nullptr, "home", false));
        modePage = FramePage::make(home.get(), "mode", false);
    }
    void TearDown() override {
        waitForRunEnd();
        home.reset(); // the later pages go with it
        GetApp().m_bProcessRunning = 0;
        GetApp().DeleteTempFolder();
        PageFrame::SetQuitHandler({});
    }

    // Makes the page as the recovery-mode page's Next does; `hook` runs
    // between construction and set-up, which starts the worker.
    void open(int mode, const std::function<void()>& hook = {}) {
        GetApp().m_nRecoveryMode = mode;
        putMarker();
        page = new CQuorvelFilePreviewDlg(modePage);
        QObject::connect(page, &CQuorvelFilePreviewDlg::StatusTextChanged, page,
                         [this](const QString& text) { statuses << text; });
        if (hook)
            hook();
        ASSERT_TRUE(page->Create());
        page->show();
        modePage->hide();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    }
    bool waitForRunEnd() { return qttest::waitForWorkerEnd(page, 90000); }
    void run(int mode, const std::function<void()>& hook = {}) {
        open(mode, hook);
        ASSERT_TRUE(waitForRunEnd());
    }

    template <class W = QWidget> W* child(const char* name) {
        return qttest::control<W>(page, name);
    }
    void click(const char* name) { qttest::clickControl(page, name); }
    QString statusText() { return child<QLabel>("IDC_STATIC_STATUS")->text(); }
    platform::ThumbnailList* thumbnails() {
        return child<platform::ThumbnailList>("IDC_LIST_THUMBNAILS");
    }
    QStringList thumbnailTexts() {
        QStringList texts;
        for (int row = 0; row < thumbnails()->QListWidget::count(); ++row)
            texts << thumbnails()->item(row)->text();
        return texts;
    }
    QStringList logLines() {
        auto* log = child<platform::ReportList>("IDC_LIST_LOG");
        QStringList lines;
        for (int row = 0; row < log->topLevelItemCount(); ++row)
            lines << log->text(row);
        return lines;
    }
    // Runs `act` on the user-interface thread the first time the status line
    // reads `text`, while the worker that set it waits.
    void whenStatus(const QString& text, std::function<void()> act) {
        qttest::whenStatus(page.data(), text, std::move(act));
    }
    // The work folder, named without making it (GetTempFolder makes it).
    fs::path workFolder() const { return work; }
    bool workFolderExists() const { return fs::exists(work); }
    void putMarker() { std::ofstream(fs::path(GetApp().GetTempFolder()) / "marker") << "work"; }
    QUrl browserUrl() { return page->m_browser ? page->m_browser->url() : QUrl(); }
    QString browserText() {
        QString text;
        bool got = false;
        page->m_browser->view()->page()->toPlainText([&](const QString& t) {
            text = t;
            got = true;
        });
        qttest::waitUntil([&] { return got; }, 10000);
        return text;
    }
    // The text of the page that replaced the waiting page when the Standard
    // preview recovered nothing; empty when the browser shows another page.
    QString abortedPageText() {
        if (!page->m_browser || page->m_browser->url().scheme() != QStringLiteral("data") ||
            page->m_browser->view()->title() != QStringLiteral("Repairing process aborted."))
            return QString();
        return browserText().trimmed();
    }
    // A picture of the page once the browser has painted what it holds.
    bool shot(const QString& name) {
        QTest::qWait(500);
        return qttest::saveScreenshot(page, name);
    }
    // The finished page: Next shown, Stop hidden, the flag down.
    void expectFinished() {
        EXPECT_TRUE(child("IDC_BTN_NEXT")->isVisible());
        EXPECT_FALSE(child("IDC_BTN_STOP")->isVisible());
        EXPECT_EQ(GetApp().m_bProcessRunning.load(), 0);
        EXPECT_EQ(page->m_pDocXml, nullptr);
        EXPECT_TRUE(page->isVisible());
    }

    testutil::TempDir runtime;
    testutil::ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    testutil::TempDir files;
    fs::path inputs = files.path() / "in";
    fs::path work;
    qttest::ScriptedMessageBoxes boxes;
    std::unique_ptr<FramePage> home;
    QPointer<FramePage> modePage;
    QPointer<CQuorvelFilePreviewDlg> page;
    QStringList statuses;
    int quits = 0;
};

using qttest::Place;

class PreviewLayoutTest : public PreviewPageTest, public ::testing::WithParamInterface<int> {};

TEST_P(PreviewLayoutTest, SetUpPlacesTheControlsAndTheModesLeftArea) {
    const bool standard = GetParam() == RECOVERY_MODE_STANDARD;
    open(GetParam());
    const Place places[] = {
        {"IDC_LIST_LOG", 7, 60, 334, 200},    {"IDC_LIST_THUMBNAILS", 344, 60, 170, 200},
        {"IDC_PROGRESS", 7, 264, 506, 11},    {"IDC_BTN_HELP", 5, 278, 55, 18},
        {"IDC_BTN_HOME", 65, 278, 55, 18},    {"IDC_STATIC_STATUS", 149, 280, 186, 12},
        {"IDC_BTN_BACK", 339, 278, 55, 18},   {"IDC_BTN_STOP", 400, 279, 55, 18},
        {"IDC_BTN_NEXT", 399, 279, 55, 18},   {"IDCANCEL", 460, 279, 55, 18},
        {"IDC_BTN_MINIMIZE", 483, 0, 18, 14}, {"IDC_BTN_CLOSE_CAPTION", 501, 0, 18, 14},
        {"IDB_BANNER", 0, 0, 520, 49},
    };
    qttest::expectPlaces(page, places);
    EXPECT_EQ(page->size(), QSize(780, 488));
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Quorvel Dotx Repair(Full) v2.0"));
    EXPECT_EQ(page->objectName(), QStringLiteral("IDD_FILE_PREVIEW_DIALOG"));
    for (const char* id : {"IDC_BTN_NEXT", "IDC_BTN_STOP", "IDC_BTN_BACK", "IDC_BTN_HOME",
                           "IDC_BTN_HELP", "IDCANCEL"})
        EXPECT_FALSE(child<QAbstractButton>(id)->icon().isNull()) << id;
    EXPECT_EQ(child<QAbstractButton>("IDC_BTN_STOP")->toolTip(),
              QStringLiteral("Stop the running process."));
    EXPECT_EQ(child<QAbstractButton>("IDC_BTN_NEXT")->toolTip(),
              QStringLiteral("Click next button to continue the application"));

    if (standard) {
        ASSERT_NE(page->m_browser, nullptr);
        EXPECT_EQ(page->m_browser->geometry(), QRect(8, 100, 502, 320));
        EXPECT_TRUE(page->m_browser->isVisible());
        EXPECT_FALSE(child("IDC_LIST_LOG")->isVisible());
    } else {
        EXPECT_EQ(page->m_browser, nullptr);
        EXPECT_EQ(page->findChild<platform::SimpleBrowser*>(), nullptr);
        auto* log = child<platform::ReportList>("IDC_LIST_LOG");
        EXPECT_TRUE(log->isVisible());
        EXPECT_EQ(log->columnCount(), 1);
        // No empty header row, and the column as wide as the list.
        EXPECT_TRUE(log->header()->isHidden());
        EXPECT_EQ(log->header()->sectionSize(0), log->viewport()->width());
    }
    EXPECT_TRUE(child("IDC_LIST_THUMBNAILS")->isVisible());

    // A right-click shows no menu and goes no further.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 460),
                            page->mapToGlobal(QPoint(300, 460)));
    event.ignore();
    QCoreApplication::sendEvent(page, &event);
    EXPECT_TRUE(event.isAccepted());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_TRUE(waitForRunEnd());

    if (!standard) {
        // A line wider than the list widens the column, and only then does
        // the scrollbar come to reach it.
        auto* log = child<platform::ReportList>("IDC_LIST_LOG");
        EXPECT_FALSE(log->horizontalScrollBar()->isVisible());
        page->AppendLog(QStringLiteral("Repairing process aborted: could not write to \"/") +
                        QString(100, QLatin1Char('x')) + QStringLiteral("\"."));
        QTest::qWait(50);
        const int last = log->topLevelItemCount() - 1;
        EXPECT_GE(log->header()->sectionSize(0),
                  log->sizeHintForIndex(log->model()->index(last, 0)).width());
        EXPECT_GT(log->header()->sectionSize(0), log->viewport()->width());
        EXPECT_TRUE(log->horizontalScrollBar()->isVisible());
        EXPECT_TRUE(qttest::saveScreenshot(page, QStringLiteral("preview-advanced-long-line")));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PreviewLayoutTest,
                         ::testing::Values(RECOVERY_MODE_STANDARD, RECOVERY_MODE_ADVANCED),
                         [](const auto& info) {
                             return info.param == RECOVERY_MODE_ADVANCED ? "Advanced" : "Standard";
                         });

TEST_F(PreviewPageTest, StandardShowsTheRenditionAndTheThumbnails) {
    bool runningChecked = false;
    QUrl urlWhileScanning;
    open(RECOVERY_MODE_STANDARD, [&] {
        whenStatus(QString::fromLatin1(kScanningText), [&] {
            EXPECT_EQ(GetApp().m_bProcessRunning.load(), 1);
            EXPECT_FALSE(child("IDC_BTN_NEXT")->isVisible());
            EXPECT_TRUE(child("IDC_BTN_STOP")->isVisible());
            EXPECT_TRUE(child("IDC_PROGRESS")->isVisible());
            EXPECT_TRUE(child("IDC_STATIC_STATUS")->isVisible());
            urlWhileScanning = page->m_browser->url();
            // The waiting page while the worker waits for this call.
            EXPECT_TRUE(shot(QStringLiteral("preview-standard-waiting")));
            runningChecked = true;
        });
    });
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_TRUE(runningChecked);
    EXPECT_TRUE(urlWhileScanning.toLocalFile().endsWith(QStringLiteral("/temp.mht")))
        << urlWhileScanning.toString().toStdString();

    const QStringList expected =
        QStringList{QStringLiteral("Please wait while process is running....")} + kRunSteps;
    EXPECT_EQ(statuses, expected);
    expectFinished();
    EXPECT_TRUE(child("IDC_STATIC_STATUS")->isVisible());
    EXPECT_EQ(statusText(), kCompleted);
    EXPECT_FALSE(child("IDC_PROGRESS")->isVisible());
    EXPECT_EQ(child<QProgressBar>("IDC_PROGRESS")->value(), 0);

    // The rendition was in the browser before its folder went.
    EXPECT_TRUE(browserUrl().toLocalFile().endsWith(QStringLiteral("/Report.dotx/output.html")))
        << browserUrl().toString().toStdString();
    const QString text = browserText();
    EXPECT_TRUE(text.contains(QStringLiteral("Hello preview"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("cell 2.2"))) << text.toStdString();
    EXPECT_FALSE(workFolderExists());

    // One thumbnail per image, in walk order, framed, the undecodable one a
    // placeholder of the same size.
    EXPECT_EQ(thumbnailTexts(), QStringList({QStringLiteral("Image1"), QStringLiteral("Image2"),
                                             QStringLiteral("Image3")}));
    const QImage first = thumbnailImage(thumbnails(), 0);
    ASSERT_EQ(first.size(), QSize(200, 200));
    EXPECT_EQ(first.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(first.pixelColor(199, 199), QColor(Qt::black));
    EXPECT_EQ(first.pixelColor(100, 100), QColor(Qt::red));
    EXPECT_EQ(thumbnailImage(thumbnails(), 1).pixelColor(100, 100), QColor(Qt::blue));
    EXPECT_EQ(thumbnailImage(thumbnails(), 2).size(), QSize(200, 200));
    EXPECT_EQ(GetApp().m_arrImageFiles.size(), 3u);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(shot(QStringLiteral("preview-standard")));
}

TEST_F(PreviewPageTest, AdvancedWritesItsLogAndRebuildsThePackage) {
    bool rebuilt = false;
    bool runningShot = false;
    open(RECOVERY_MODE_ADVANCED, [&] {
        whenStatus(QString::fromLatin1(kScanningText), [&] {
            runningShot = qttest::saveScreenshot(page, QStringLiteral("preview-advanced-running"));
        });
        whenStatus(kCompleted, [&] {
            rebuilt = fs::is_regular_file(workFolder() / "Rec_Dotx" / "RepFile.Dotx");
        });
    });
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_TRUE(runningShot);
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(logLines(), QStringList({QStringLiteral("Recovery process starts..."),
                                       QStringLiteral("Recovering images from file..."),
                                       QStringLiteral("Image1 recovered..."),
                                       QStringLiteral("Image2 recovered..."),
                                       QStringLiteral("Image3 recovered..."), kCompleted}));
    const QStringList expected = kRunSteps; // the status line keeps its first text
    EXPECT_EQ(statuses, expected);
    expectFinished();
    EXPECT_EQ(statusText(), kCompleted);
    // Images were processed: the bar was hidden after them, at n.
    EXPECT_FALSE(child("IDC_PROGRESS")->isVisible());
    EXPECT_EQ(thumbnailTexts().size(), 3);
    EXPECT_EQ(thumbnailImage(thumbnails(), 0).pixelColor(100, 100), QColor(Qt::red));
    EXPECT_FALSE(workFolderExists());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(qttest::saveScreenshot(page, QStringLiteral("preview-advanced")));
}

// A copy cut inside its main document: the preview shows what is there and
// says that the document was damaged, in the status line of both modes and as
// the Advanced log's last line.
TEST_F(PreviewPageTest, ACutDocumentIsSaidToBeDamagedInBothModes) {
    const QString damaged =
        QStringLiteral("The document was damaged: part of its text may be missing.");
    GetApp().m_strInputFile =
        savetest::writeCutInput(inputs, "Cut.dotx", savetest::manyParagraphsXml(3000), 0.5);
    run(RECOVERY_MODE_STANDARD);
    expectFinished();
    EXPECT_EQ(statusText(), damaged);
    auto* status = child<QLabel>("IDC_STATIC_STATUS");
    EXPECT_GE(status->height(), status->heightForWidth(status->width()))
        << "the status line shows whole";
    EXPECT_EQ(status->geometry().bottom(), platform::dluRect(149, 280, 186, 12).bottom());
    const QString text = browserText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Paragraph 1\n"))) << text.left(40).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Paragraph 3000")));
    EXPECT_TRUE(shot(QStringLiteral("preview-standard-damaged")));

    statuses.clear();
    delete page.data();
    modePage->show();
    run(RECOVERY_MODE_ADVANCED);
    expectFinished();
    EXPECT_EQ(logLines().back(), damaged);
    EXPECT_FALSE(logLines().contains(kCompleted));
    EXPECT_EQ(statusText(), damaged);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(qttest::saveScreenshot(page, QStringLiteral("preview-advanced-damaged")));
}

// A cut that left no text at all: the Advanced preview ends aborted and says why.
TEST_F(PreviewPageTest, AdvancedEndsAbortedWhenACutLeftNoText) {
    GetApp().m_strInputFile = savetest::writeCutInput(
        inputs, "Cut.dotx", savetest::textAfterEmptyParagraphsXml(3000, 100), 0.5);
    run(RECOVERY_MODE_ADVANCED);
    expectFinished();
    EXPECT_EQ(logLines().back(),
              QStringLiteral("Repairing process aborted: no text could be recovered from the "
                             "document."));
    EXPECT_EQ(statusText(), kAborted);
    EXPECT_FALSE(workFolderExists());
}

// The log's rows and the thumbnails are chosen with the mouse (click,
// Ctrl+click, Shift+click); pressing on them never moves the page.
TEST_F(PreviewPageTest, TheLogAndTheThumbnailsTakeTheMouse) {
    run(RECOVERY_MODE_ADVANCED);
    const QPoint place = page->pos();
    auto* log = child<platform::ReportList>("IDC_LIST_LOG");
    // Near the row's left end: its one column is wider than the list.
    const auto logRow = [log](int row) {
        return QPoint(20, log->visualItemRect(log->topLevelItem(row)).center().y());
    };
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, logRow(1));
    QTest::mouseClick(log->viewport(), Qt::LeftButton, Qt::ControlModifier, logRow(3));
    EXPECT_EQ(log->selectedItems().size(), 2);
    EXPECT_TRUE(log->topLevelItem(1)->isSelected() && log->topLevelItem(3)->isSelected());
    QTest::mouseClick(log->viewport(), Qt::LeftButton, Qt::ShiftModifier, logRow(5));
    // The range from the last clicked row joins what was chosen before.
    QStringList chosen;
    for (int row = log->nextSelected(); row >= 0; row = log->nextSelected(row))
        chosen << QString::number(row);
    EXPECT_EQ(chosen, QStringList({QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4"),
                                   QStringLiteral("5")}));

    platform::ThumbnailList* list = thumbnails();
    const auto item = [list](int row) { return list->visualItemRect(list->item(row)).center(); };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, item(2));
    EXPECT_TRUE(list->item(0)->isSelected());
    EXPECT_FALSE(list->item(1)->isSelected());
    EXPECT_TRUE(list->item(2)->isSelected());
    EXPECT_EQ(page->pos(), place);
    EXPECT_TRUE(qttest::saveScreenshot(page, QStringLiteral("preview-advanced-selection")));
}

TEST_F(PreviewPageTest, AdvancedWithoutImagesWritesNoImageLineAndKeepsTheBar) {
    GetApp().m_strInputFile = writePackage(inputs, "Plain.dotx", "plain text", {});
    run(RECOVERY_MODE_ADVANCED);
    EXPECT_EQ(logLines(),
              QStringList({QStringLiteral("Recovery process starts..."),
                           QStringLiteral("Recovering images from file..."), kCompleted}));
    EXPECT_FALSE(statuses.contains(QStringLiteral("Image extraction done..")));
    EXPECT_TRUE(child("IDC_PROGRESS")->isVisible());
    EXPECT_TRUE(thumbnailTexts().isEmpty());
    expectFinished();
}

TEST_F(PreviewPageTest, StandardWithoutImagesPutsTheBarAt100OfTheSalvageRange) {
    GetApp().m_strInputFile = writePackage(inputs, "Plain.dotx", "plain text", {});
    int value = -1, maximum = -1;
    run(RECOVERY_MODE_STANDARD, [&] {
        whenStatus(QString::fromLatin1(kScanningText), [&] {
            value = child<QProgressBar>("IDC_PROGRESS")->value();
            maximum = child<QProgressBar>("IDC_PROGRESS")->maximum();
        });
    });
    EXPECT_TRUE(statuses.contains(QStringLiteral("Image extraction done..")));
    EXPECT_EQ(value, 100);
    EXPECT_EQ(maximum, 1000);
    EXPECT_EQ(statusText(), kCompleted);
}

class NoDocumentTest : public PreviewPageTest, public ::testing::WithParamInterface<int> {};

// Thumbnails are made, then the document cannot be opened: aborted, no box,
// the work folder gone; the Standard browser says why in place of the
// waiting page, the Advanced log in its last line.
TEST_P(NoDocumentTest, APackageWithoutAMainDocumentEndsAbortedAndSaysWhy) {
    const bool standard = GetParam() == RECOVERY_MODE_STANDARD;
    GetApp().m_strInputFile =
        writePackage(inputs, "Broken.dotx", "", {{"image1.png", pngOf(Qt::green)}});
    run(GetParam());
    EXPECT_EQ(statusText(), kAborted);
    EXPECT_EQ(statuses.back(), kAborted);
    EXPECT_EQ(thumbnailTexts(), QStringList{QStringLiteral("Image1")});
    EXPECT_FALSE(child("IDC_PROGRESS")->isVisible());
    EXPECT_FALSE(workFolderExists());
    expectFinished();
    EXPECT_TRUE(boxes.shown().empty());
    if (standard) {
        EXPECT_EQ(abortedPageText(),
                  QStringLiteral("Nothing could be recovered from Broken.dotx.\n\n"
                                 "Reason: no document found in the package."));
    } else {
        EXPECT_EQ(
            logLines(),
            QStringList(
                {QStringLiteral("Recovery process starts..."),
                 QStringLiteral("Recovering images from file..."),
                 QStringLiteral("Image1 recovered..."),
                 QStringLiteral("Repairing process aborted: no document found in the package.")}));
    }
    EXPECT_TRUE(shot(standard ? QStringLiteral("preview-standard-no-document")
                              : QStringLiteral("preview-advanced-no-document")));
}

INSTANTIATE_TEST_SUITE_P(Modes, NoDocumentTest,
                         ::testing::Values(RECOVERY_MODE_STANDARD, RECOVERY_MODE_ADVANCED),
                         [](const auto& info) {
                             return info.param == RECOVERY_MODE_ADVANCED ? "Advanced" : "Standard";
                         });

class UnreadableInputTest : public PreviewPageTest, public ::testing::WithParamInterface<int> {};

// An input that passed the start's test but is no regular file when the
// salvage opens it (a FIFO swapped in): nothing waits for a writer; the
// Standard preview shows its failure page and keeps the work folder until the
// page is left; the Advanced one goes on and ends at the document.
TEST_P(UnreadableInputTest, TheSalvageFailureHasItsOwnEnd) {
    const bool standard = GetParam() == RECOVERY_MODE_STANDARD;
    const std::string input = GetApp().m_strInputFile;
    run(GetParam(), [&] {
        whenStatus(QStringLiteral("Analyzing corrupt file...."), [&] {
            fs::remove(input);
            ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
        });
    });
    EXPECT_EQ(statusText(), kAborted);
    EXPECT_FALSE(child("IDC_PROGRESS")->isVisible());
    expectFinished();
    EXPECT_TRUE(boxes.shown().empty());
    if (standard) {
        EXPECT_EQ(statuses, QStringList({QStringLiteral("Please wait while process is running...."),
                                         QStringLiteral("Analyzing corrupt file...."), kAborted}));
        const fs::path failurePage = workFolder() / "tmpWord.htm";
        EXPECT_TRUE(fs::is_regular_file(failurePage));
        EXPECT_EQ(browserUrl(), QUrl::fromLocalFile(QString::fromStdString(failurePage.string())));
        ASSERT_TRUE(qttest::waitUntil(
            [&] { return browserText().contains(QStringLiteral("please again start")); }, 20000))
            << browserText().toStdString();
        EXPECT_TRUE(shot(QStringLiteral("preview-standard-failure-page")));

        // Leaving the page takes the work folder with it.
        click("IDC_BTN_BACK");
        EXPECT_FALSE(workFolderExists());
        EXPECT_TRUE(modePage->isVisible());
        EXPECT_FALSE(page->isVisible());
    } else {
        EXPECT_EQ(logLines(),
                  QStringList({QStringLiteral("Recovery process starts..."),
                               QStringLiteral("Recovering images from file..."),
                               QStringLiteral("Repairing process aborted: not a regular file.")}));
        EXPECT_FALSE(workFolderExists());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, UnreadableInputTest,
                         ::testing::Values(RECOVERY_MODE_STANDARD, RECOVERY_MODE_ADVANCED),
                         [](const auto& info) {
                             return info.param == RECOVERY_MODE_ADVANCED ? "Advanced" : "Standard";
                         });

class MissingFolderTest : public PreviewPageTest, public ::testing::WithParamInterface<int> {};

// The input's subfolder of the work folder cannot be made (a file stands in
// its place): Standard says so in place of the waiting page, Advanced ends
// with its no-data line.
TEST_P(MissingFolderTest, AnInputFolderThatCannotBeMadeEndsTheRun) {
    const bool standard = GetParam() == RECOVERY_MODE_STANDARD;
    const auto blockFolder = [this] {
        std::ofstream(fs::path(GetApp().GetTempFolder()) / "Report.dotx") << "in the way";
    };
    run(GetParam(), [&] {
        if (standard) {
            whenStatus(QStringLiteral("Please wait while process is running...."), blockFolder);
        } else {
            // The first log line comes before the folders are made.
            auto* log = child<platform::ReportList>("IDC_LIST_LOG");
            QObject::connect(log->model(), &QAbstractItemModel::rowsInserted, page,
                             [log, blockFolder] {
                                 if (log->topLevelItemCount() == 1)
                                     blockFolder();
                             });
        }
    });
    expectFinished();
    EXPECT_FALSE(workFolderExists());
    EXPECT_TRUE(thumbnailTexts().isEmpty());
    EXPECT_TRUE(boxes.shown().empty());
    if (standard) {
        EXPECT_EQ(statuses.back(), kAborted);
        EXPECT_TRUE(child("IDC_STATIC_STATUS")->isVisible());
        EXPECT_FALSE(child("IDC_PROGRESS")->isVisible());
        EXPECT_EQ(child<QProgressBar>("IDC_PROGRESS")->value(), 0);
        EXPECT_EQ(abortedPageText(),
                  QStringLiteral("Nothing could be recovered from Report.dotx.\n\n"
                                 "Reason: could not write to \"") +
                      QString::fromStdString((workFolder() / "Report.dotx").string()) +
                      QStringLiteral("\"."));
    } else {
        EXPECT_EQ(logLines(),
                  QStringList({QStringLiteral("Recovery process starts..."),
                               QStringLiteral("Recovering images from file..."),
                               QStringLiteral("No data to recover,please select standard mode to "
                                              "recover the data.")}));
        EXPECT_FALSE(child("IDC_STATIC_STATUS")->isVisible());
        EXPECT_TRUE(child("IDC_PROGRESS")->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, MissingFolderTest,
                         ::testing::Values(RECOVERY_MODE_STANDARD, RECOVERY_MODE_ADVANCED),
                         [](const auto& info) {
                             return info.param == RECOVERY_MODE_ADVANCED ? "Advanced" : "Standard";
                         });

struct AbortedCase {
    const char* name;
    const char* bytes;   // the input file's contents
    bool stopEarly;      // Stop answered Yes while the salvage starts
    const char* message; // the page's text after its heading
};
void PrintTo(const AbortedCase& c, std::ostream* os) {
    *os << c.name;
}

class AbortedPreviewTest : public PreviewPageTest,
                           public ::testing::WithParamInterface<AbortedCase> {};

// A Standard preview that recovers nothing stops the waiting page's spinner:
// a short page says that nothing could be recovered, and why; the status line
// says the run was aborted.
TEST_P(AbortedPreviewTest, TheWaitingPageGivesWayToAPageThatSaysWhy) {
    const AbortedCase c = GetParam();
    testutil::writeFile(inputs / "Damaged.dotx", c.bytes);
    GetApp().m_strInputFile = (inputs / "Damaged.dotx").string();
    run(RECOVERY_MODE_STANDARD, [&] {
        if (c.stopEarly)
            whenStatus(QStringLiteral("Analyzing corrupt file...."), [&] {
                boxes.answer(platform::IDYES);
                click("IDC_BTN_STOP");
            });
    });
    EXPECT_EQ(statusText(), kAborted);
    expectFinished();
    EXPECT_FALSE(child("IDC_PROGRESS")->isVisible());
    EXPECT_FALSE(workFolderExists());
    EXPECT_EQ(abortedPageText(),
              QStringLiteral("Nothing could be recovered from Damaged.dotx.\n\n") +
                  QString::fromLatin1(c.message));
    EXPECT_TRUE(shot(QStringLiteral("preview-standard-aborted-") + QString::fromLatin1(c.name)));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, AbortedPreviewTest,
    ::testing::Values(AbortedCase{"Empty", "", false, "Reason: not a ZIP package."},
                      AbortedCase{"NotZip", "plain words", false, "Reason: not a ZIP package."},
                      AbortedCase{"Stopped", "PK\x03\x04 a header and nothing after", true,
                                  "The process was stopped before the document could be read."}),
    [](const auto& info) { return std::string(info.param.name); });

class MissingInputTest : public PreviewPageTest,
                         public ::testing::WithParamInterface<std::tuple<int, const char*>> {};

// A missing input, and one that is no regular file (a FIFO would hold the
// salvage's open for ever, a folder holds no bytes): one box, nothing run.
TEST_P(MissingInputTest, AMissingInputShowsOneBoxAndLeavesThePageEmpty) {
    const std::string kind = std::get<1>(GetParam());
    const fs::path input = inputs / "x.dotx";
    if (kind == "Folder")
        fs::create_directories(input);
    if (kind == "Fifo") {
        ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
    }
    GetApp().m_strInputFile = input.string();
    run(std::get<0>(GetParam()));
    ASSERT_EQ(boxes.shown().size(), 1u);
    const qttest::ShownBox box = boxes.shown()[0];
    EXPECT_EQ(box.text,
              QStringLiteral("Selected file is not valid.Please select another file to recover."));
    EXPECT_EQ(box.type, 0x40u);
    EXPECT_EQ(box.owner, QStringLiteral("IDD_FILE_PREVIEW_DIALOG"));
    EXPECT_TRUE(box.onUiThread);
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_FALSE(child("IDC_STATIC_STATUS")->isVisible());
    EXPECT_FALSE(child("IDC_PROGRESS")->isVisible());
    EXPECT_TRUE(thumbnailTexts().isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
    expectFinished();
}

INSTANTIATE_TEST_SUITE_P(Modes, MissingInputTest,
                         ::testing::Combine(::testing::Values(RECOVERY_MODE_STANDARD,
                                                              RECOVERY_MODE_ADVANCED),
                                            ::testing::Values("Missing", "Folder", "Fifo")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == RECOVERY_MODE_ADVANCED
                                                    ? "Advanced"
                                                    : "Standard") +
                                    std::get<1>(info.param);
                         });

TEST_F(PreviewPageTest, WhileTheWorkerRunsBackHomeCloseAndNextAreRefused) {
    bool workFolderThere = false;
    run(RECOVERY_MODE_STANDARD, [&] {
        whenStatus(QString::fromLatin1(kScanningText), [&] {
            for (const char* id :
                 {"IDC_BTN_BACK", "IDC_BTN_HOME", "IDCANCEL", "IDC_BTN_CLOSE_CAPTION"})
                click(id);
            page->close(); // the window manager's close request
            page->OnBnClickedNext();
            workFolderThere = fs::is_directory(workFolder() / "Report.dotx" / "word");
        });
    });
    EXPECT_EQ(boxes.texts(), std::vector<QString>(6, kRefusal));
    for (const qttest::ShownBox& box : boxes.shown()) {
        EXPECT_EQ(box.type, 0x40u);
        EXPECT_EQ(box.owner, QStringLiteral("IDD_FILE_PREVIEW_DIALOG"));
    }
    EXPECT_TRUE(workFolderThere);
    EXPECT_EQ(page->m_pSaveDlg, nullptr);
    EXPECT_FALSE(modePage->isVisible());
    EXPECT_FALSE(home->isVisible());
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(statusText(), kCompleted);
    expectFinished();
}

class StopTest : public PreviewPageTest, public ::testing::WithParamInterface<int> {};

// Stop asks; No changes nothing. Yes lowers the flag at once, the worker
// finishes its steps and ends with its usual texts; until it has ended, Back,
// Home and Close stay refused.
TEST_P(StopTest, StopAsksAndOnlyYesStops) {
    const bool yes = GetParam() == platform::IDYES;
    int flagAfterStop = -1;
    run(RECOVERY_MODE_STANDARD, [&] {
        whenStatus(QString::fromLatin1(kAnalyzingText), [&] {
            boxes.answer(GetParam());
            click("IDC_BTN_STOP");
            flagAfterStop = GetApp().m_bProcessRunning.load();
            if (yes)
                for (const char* id : {"IDC_BTN_BACK", "IDC_BTN_HOME", "IDCANCEL"})
                    click(id);
        });
    });
    EXPECT_EQ(flagAfterStop, yes ? 0 : 1);
    std::vector<QString> expected = {QStringLiteral("Do you want to stop the running process?")};
    if (yes)
        expected.insert(expected.end(), 3, kRefusal);
    EXPECT_EQ(boxes.texts(), expected);
    EXPECT_EQ(boxes.shown()[0].type, 0x24u);
    EXPECT_EQ(statusText(), kCompleted);
    EXPECT_EQ(statuses.back(), kCompleted);
    expectFinished();
    EXPECT_TRUE(browserUrl().toLocalFile().endsWith(QStringLiteral("/output.html")));
    EXPECT_FALSE(workFolderExists());
    EXPECT_EQ(quits, 0);

    // Idle again: Stop is hidden and, pressed all the same, asks nothing.
    page->OnBnClickedStop();
    EXPECT_EQ(boxes.texts().size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(Answers, StopTest, ::testing::Values(platform::IDNO, platform::IDYES),
                         [](const auto& info) {
                             return info.param == platform::IDYES ? "Yes" : "No";
                         });

// The run ends while the Stop question is still open: the end closes it, it
// never comes back, and Back works at once.
TEST_F(PreviewPageTest, TheEndOfTheRunClosesAnOpenStopQuestion) {
    const QString question = QStringLiteral("Do you want to stop the running process?");
    boxes.whileOpen = [&](const qttest::ShownBox& box) {
        if (box.text == question)
            qttest::waitUntil([&] { return !boxes.dismissed().empty(); }, 60000);
    };
    boxes.answer(platform::IDYES); // never heard: the run ended first
    run(RECOVERY_MODE_STANDARD, [&] {
        whenStatus(QString::fromLatin1(kAnalyzingText),
                   [&] { qttest::runFromTimer(page, [this] { click("IDC_BTN_STOP"); }); });
    });
    EXPECT_EQ(boxes.texts(), std::vector<QString>{question});
    EXPECT_EQ(boxes.dismissed(), std::vector<QString>{question});
    EXPECT_EQ(statusText(), kCompleted);
    expectFinished();
    click("IDC_BTN_BACK");
    EXPECT_TRUE(modePage->isVisible());
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(boxes.texts().size(), 1u) << "no refusal, no second question";
}

// Advanced tests the flag before each thumbnail: a Stop after the first ends
// the thumbnails, the bar jumps to n and hides, the document steps still run.
TEST_F(PreviewPageTest, StopDuringTheAdvancedThumbnailsEndsThem) {
    int barAtDone = -1;
    run(RECOVERY_MODE_ADVANCED, [&] {
        QObject::connect(thumbnails()->model(), &QAbstractItemModel::rowsInserted, page, [&] {
            if (thumbnails()->QListWidget::count() != 1)
                return;
            boxes.answer(platform::IDYES);
            click("IDC_BTN_STOP");
        });
        whenStatus(QStringLiteral("Image extraction done.."),
                   [&] { barAtDone = child<QProgressBar>("IDC_PROGRESS")->value(); });
    });
    EXPECT_EQ(thumbnailTexts(), QStringList{QStringLiteral("Image1")});
    EXPECT_EQ(logLines(), QStringList({QStringLiteral("Recovery process starts..."),
                                       QStringLiteral("Recovering images from file..."),
                                       QStringLiteral("Image1 recovered..."), kCompleted}));
    EXPECT_EQ(barAtDone, 3);
    EXPECT_FALSE(child("IDC_PROGRESS")->isVisible());
    EXPECT_EQ(statusText(), kCompleted);
    expectFinished();
}

// Standard does not test the flag in its thumbnail loop: every image gets its
// thumbnail after a Stop, and the bar stops at its end (100) past the 101st.
TEST_F(PreviewPageTest, StandardMakesEveryThumbnailEvenAfterAStop) {
    std::vector<std::pair<std::string, std::string>> images;
    const std::string png = pngOf(Qt::darkCyan, 4, 4);
    for (int i = 0; i < 150; ++i)
        images.push_back({"pic" + std::to_string(1000 + i) + ".png", png});
    GetApp().m_strInputFile = writePackage(inputs, "Many.dotx", "many", images);
    int barAtDone = -1, maximum = -1;
    run(RECOVERY_MODE_STANDARD, [&] {
        QObject::connect(thumbnails()->model(), &QAbstractItemModel::rowsInserted, page, [&] {
            if (thumbnails()->QListWidget::count() != 1)
                return;
            boxes.answer(platform::IDYES);
            click("IDC_BTN_STOP");
        });
        whenStatus(QStringLiteral("Image extraction done.."), [&] {
            barAtDone = child<QProgressBar>("IDC_PROGRESS")->value();
            maximum = child<QProgressBar>("IDC_PROGRESS")->maximum();
        });
    });
    EXPECT_EQ(boxes.texts(),
              std::vector<QString>{QStringLiteral("Do you want to stop the running process?")});
    ASSERT_EQ(thumbnails()->QListWidget::count(), 150);
    EXPECT_EQ(thumbnails()->item(149)->text(), QStringLiteral("Image150"));
    EXPECT_EQ(barAtDone, 100);
    EXPECT_EQ(maximum, 100);
    EXPECT_EQ(statusText(), kCompleted);
    expectFinished();
}

// Past the distinct thumbnails every image still gets its item, number and
// log line, all showing one shared placeholder.
TEST_F(PreviewPageTest, ImagesPastTheDistinctThumbnailsShareOnePlaceholder) {
    GetApp().m_strInputFile = writePackage(inputs, "Four.dotx", "four",
                                           {{"a.png", pngOf(Qt::red)},
                                            {"b.png", pngOf(Qt::blue)},
                                            {"c.png", pngOf(Qt::green)},
                                            {"d.png", pngOf(Qt::yellow)}});
    const std::size_t saved = CQuorvelFilePreviewDlg::s_maxDistinctThumbnails;
    CQuorvelFilePreviewDlg::s_maxDistinctThumbnails = 2;
    run(RECOVERY_MODE_ADVANCED);
    CQuorvelFilePreviewDlg::s_maxDistinctThumbnails = saved;
    EXPECT_EQ(thumbnailTexts(), QStringList({QStringLiteral("Image1"), QStringLiteral("Image2"),
                                             QStringLiteral("Image3"), QStringLiteral("Image4")}));
    EXPECT_EQ(logLines().filter(QStringLiteral(" recovered...")).size(), 4);
    EXPECT_EQ(thumbnailImage(thumbnails(), 1).pixelColor(100, 100), QColor(Qt::blue));
    const QImage third = thumbnailImage(thumbnails(), 2);
    EXPECT_NE(third.pixelColor(100, 100), QColor(Qt::green));
    EXPECT_EQ(third.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(thumbnails()->item(2)->icon().cacheKey(), thumbnails()->item(3)->icon().cacheKey());
    EXPECT_EQ(statusText(), kCompleted);
}

TEST_F(PreviewPageTest, NextOpensTheSavePageAndAgainMakesAFreshOne) {
    run(RECOVERY_MODE_STANDARD);
    click("IDC_BTN_NEXT");
    QPointer<CQuorvelSaveFilesDlg> first = page->m_pSaveDlg;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(first->parentWidget(), page.data());
    EXPECT_EQ(first->objectName(), QStringLiteral("IDD_SAVE_FILES_DIALOG"));

    // Back on the save page, then Next again: the first save page object goes.
    QTest::mouseClick(first->findChild<QAbstractButton*>(QStringLiteral("IDC_BTN_BACK")),
                      Qt::LeftButton);
    EXPECT_TRUE(page->isVisible());
    click("IDC_BTN_NEXT");
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(page->m_pSaveDlg, nullptr);
    EXPECT_TRUE(page->m_pSaveDlg->isVisible());
    EXPECT_TRUE(boxes.shown().empty());
}

// The recovery-mode page's Next for one file makes the preview page, which
// starts at once in the chosen mode; Back and Next again make a fresh one.
TEST_F(PreviewPageTest, TheRecoveryModePageOpensThePreview) {
    auto* mode = new CQuorvelRecoveryModeDlg(home.get());
    ASSERT_TRUE(mode->Create());
    mode->show();
    QTest::mouseClick(mode->findChild<QAbstractButton*>(QStringLiteral("IDC_RADIO_ADVANCED_MODE")),
                      Qt::LeftButton);
    QTest::mouseClick(mode->findChild<QAbstractButton*>(QStringLiteral("IDC_BTN_NEXT")),
                      Qt::LeftButton);
    page = mode->m_pPreviewDlg;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parentWidget(), mode);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(mode->isVisible());
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(page->m_browser, nullptr);
    EXPECT_EQ(logLines().back(), kCompleted);

    click("IDC_BTN_BACK");
    EXPECT_TRUE(mode->isVisible());
    QPointer<CQuorvelFilePreviewDlg> first = page;
    QTest::mouseClick(mode->findChild<QAbstractButton*>(QStringLiteral("IDC_RADIO_STANDARD_MODE")),
                      Qt::LeftButton);
    QTest::mouseClick(mode->findChild<QAbstractButton*>(QStringLiteral("IDC_BTN_NEXT")),
                      Qt::LeftButton);
    EXPECT_TRUE(first.isNull());
    page = mode->m_pPreviewDlg;
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_NE(page->m_browser, nullptr);
    EXPECT_EQ(statusText(), kCompleted);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(PreviewPageTest, AfterARunHomeShowsTheHomePageAndCloseAsks) {
    run(RECOVERY_MODE_ADVANCED);
    boxes.answer(platform::IDNO);
    click("IDCANCEL");
    EXPECT_EQ(quits, 0);
    boxes.answer(platform::IDYES);
    click("IDC_BTN_CLOSE_CAPTION");
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(boxes.texts(),
              std::vector<QString>(2, QStringLiteral("Do you want to close the application?")));

    putMarker();
    click("IDC_BTN_HOME");
    EXPECT_FALSE(workFolderExists());
    EXPECT_TRUE(home->isVisible());
    EXPECT_FALSE(modePage->isVisible());
    EXPECT_FALSE(page->isVisible());
}

TEST_F(PreviewPageTest, ProgressMessagesMoveTheBarAsAProgressBarTakesThem) {
    run(RECOVERY_MODE_ADVANCED);
    auto* bar = child<QProgressBar>("IDC_PROGRESS");
    page->sendMessage(WM_PROGRESS_SETRANGE, 0, 50);
    page->sendMessage(WM_PROGRESS_SETPOS, 20, 0);
    ASSERT_TRUE(qttest::waitUntil([&] { return bar->value() == 20 && bar->maximum() == 50; }));
    page->sendMessage(WM_PROGRESS_SETPOS, 0, 0);
    QTest::qWait(100);
    EXPECT_EQ(bar->value(), 20) << "position 0 leaves the bar";
    page->sendMessage(WM_PROGRESS_SETRANGE, 0, 10);
    ASSERT_TRUE(qttest::waitUntil([&] { return bar->maximum() == 10; }));
    EXPECT_EQ(bar->value(), 0);
}

// A document larger than the preview shows: the page shows its beginning up to
// the bound, then the line that says so; Save is left to write all of it. Next
// keeps the rendition, which Back on the save page shows again; once the page
// is left by Back the browser has let it go and shows about:blank.
TEST_F(PreviewPageTest, ALargeDocumentShowsItsBeginningAndIsDroppedOnLeaving) {
    // Two items a paragraph: the first paragraphs up to the bound of items.
    const int paragraphs = int(kPreviewPageItems);
    GetApp().m_strInputFile = savetest::writeDocumentInput(
        inputs, "Large.dotx", savetest::manyParagraphsXml(paragraphs + 10000));
    run(RECOVERY_MODE_STANDARD);
    EXPECT_EQ(statusText(), kCompleted);
    const QString text = browserText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Paragraph 1\n"))) << text.left(40).toStdString();
    const QString last = QStringLiteral("Paragraph %1\n").arg(paragraphs / 2);
    EXPECT_TRUE(text.contains(last));
    EXPECT_FALSE(text.contains(QStringLiteral("Paragraph %1\n").arg(paragraphs / 2 + 1)));
    // Nothing but the closing line after the last paragraph shown.
    EXPECT_EQ(text.mid(text.lastIndexOf(last) + last.size()).trimmed(),
              QString::fromLatin1(kPreviewCutText));
    // The end of the page, with its closing line.
    page->m_browser->view()->setFocus();
    QTest::keyClick(page->m_browser->view()->focusProxy(), Qt::Key_End);
    EXPECT_TRUE(shot(QStringLiteral("preview-standard-large-end")));
    EXPECT_FALSE(workFolderExists());

    const QUrl rendition = browserUrl();

    click("IDC_BTN_NEXT");
    ASSERT_NE(page->m_pSaveDlg, nullptr);
    QTest::qWait(500);
    EXPECT_EQ(browserUrl(), rendition);
    QTest::mouseClick(page->m_pSaveDlg->findChild<QAbstractButton*>(QStringLiteral("IDC_BTN_BACK")),
                      Qt::LeftButton);
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(browserUrl(), rendition);
    EXPECT_TRUE(browserText().startsWith(QStringLiteral("Paragraph 1\n")));
    EXPECT_TRUE(shot(QStringLiteral("preview-standard-after-back-from-save")));

    click("IDC_BTN_BACK");
    EXPECT_TRUE(qttest::waitUntil(
        [&] { return browserUrl() == QUrl(QStringLiteral("about:blank")); }, 10000))
        << browserUrl().toString().toStdString();
    EXPECT_TRUE(browserText().isEmpty());
}

// The words in the browser's place when it cannot show the preview.
QString noPreviewText(const char* why) {
    return QString::fromLatin1(why) + QStringLiteral("\n\n") +
           QString::fromLatin1(kPreviewGoesOnText);
}

// The browser's render process ends (here it is killed) after the run: the
// page says so in the browser's place, the status line keeps what the
// recovery said, and the wizard goes on to the save page and back.
TEST_F(PreviewPageTest, WhenTheBrowsersPageProcessEndsThePageSaysSoAndTheWizardGoesOn) {
    run(RECOVERY_MODE_STANDARD);
    auto* words = child<QLabel>("IDC_STATIC_NO_PREVIEW");
    ASSERT_NE(words, nullptr);
    EXPECT_TRUE(words->isHidden());
    const qint64 renderer = page->m_browser->view()->page()->renderProcessPid();
    ASSERT_GT(renderer, 0);
    ASSERT_EQ(::kill(pid_t(renderer), SIGKILL), 0);
    ASSERT_TRUE(qttest::waitUntil([&] { return words->isVisible(); }, 10000));
    EXPECT_EQ(words->text(), noPreviewText(kPreviewEndedText));
    EXPECT_EQ(words->geometry(), page->m_browser->geometry());
    EXPECT_EQ(statusText(), kCompleted);
    EXPECT_TRUE(shot(QStringLiteral("preview-standard-page-process-ended")));

    click("IDC_BTN_NEXT");
    ASSERT_NE(page->m_pSaveDlg, nullptr);
    EXPECT_TRUE(page->m_pSaveDlg->isVisible());
    QTest::mouseClick(page->m_pSaveDlg->findChild<QAbstractButton*>(QStringLiteral("IDC_BTN_BACK")),
                      Qt::LeftButton);
    EXPECT_TRUE(words->isVisible());
    EXPECT_TRUE(boxes.shown().empty());
}

// Ended while the waiting page shows: the words come at once, the run goes on,
// and the rendition, which a new render process loads, takes their place.
TEST_F(PreviewPageTest, ARenditionLoadedAfterThePageProcessEndedTakesTheWordsPlace) {
    bool saidWhileRunning = false;
    open(RECOVERY_MODE_STANDARD, [&] {
        whenStatus(QString::fromLatin1(kScanningText), [&] {
            const qint64 renderer = page->m_browser->view()->page()->renderProcessPid();
            ASSERT_GT(renderer, 0);
            ASSERT_EQ(::kill(pid_t(renderer), SIGKILL), 0);
            auto* words = child<QLabel>("IDC_STATIC_NO_PREVIEW");
            saidWhileRunning = qttest::waitUntil([&] { return words->isVisible(); }, 10000) &&
                               words->text() == noPreviewText(kPreviewEndedText);
        });
    });
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_TRUE(saidWhileRunning);
    EXPECT_EQ(statusText(), kCompleted);
    EXPECT_TRUE(child<QLabel>("IDC_STATIC_NO_PREVIEW")->isHidden());
    EXPECT_TRUE(browserText().contains(QStringLiteral("Hello preview")));
    EXPECT_FALSE(workFolderExists());
}

// A rendition that the browser does not load in time (its render process is
// held still): the page says so, and the run ends as it would.
TEST_F(PreviewPageTest, ARenditionThatDoesNotLoadInTimeIsSaidNotToHaveLoaded) {
    const int timeout = CQuorvelFilePreviewDlg::s_loadTimeoutMs;
    CQuorvelFilePreviewDlg::s_loadTimeoutMs = 1500;
    pid_t held = 0;
    open(RECOVERY_MODE_STANDARD, [&] {
        whenStatus(QString::fromLatin1(kVerifyingText), [&] {
            held = pid_t(page->m_browser->view()->page()->renderProcessPid());
            if (held > 0)
                ::kill(held, SIGSTOP);
        });
    });
    const bool ended = waitForRunEnd();
    CQuorvelFilePreviewDlg::s_loadTimeoutMs = timeout;
    auto* words = child<QLabel>("IDC_STATIC_NO_PREVIEW");
    const bool said = words->isVisible() && words->text() == noPreviewText(kPreviewNotLoadedText);
    if (held > 0)
        ::kill(held, SIGCONT);
    ASSERT_GT(held, 0);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(said) << words->text().toStdString();
    EXPECT_EQ(statusText(), kCompleted);
    expectFinished();
    EXPECT_FALSE(workFolderExists());
}

// A rendition that cannot be written whole (its name is taken by a folder of
// the package) is no success: the run ends aborted and says why.
TEST_F(PreviewPageTest, ARenditionThatCannotBeWrittenEndsAborted) {
    GetApp().m_strInputFile =
        savetest::writeDocumentInput(inputs, "Taken.dotx", savetest::documentXml({"lost"}),
                                     {{"output.html/readme.txt", "in the way"}});
    run(RECOVERY_MODE_STANDARD);
    EXPECT_EQ(statusText(), kAborted);
    EXPECT_EQ(statuses.back(), kAborted);
    expectFinished();
    EXPECT_FALSE(child("IDC_PROGRESS")->isVisible());
    EXPECT_EQ(abortedPageText(),
              QStringLiteral("Nothing could be recovered from Taken.dotx.\n\n"
                             "Reason: could not write to \"") +
                  QString::fromStdString((workFolder() / "Taken.dotx").string()) +
                  QStringLiteral("\"."));
    EXPECT_FALSE(workFolderExists());
    EXPECT_TRUE(boxes.shown().empty());
}

class FullWorkFolderTest : public PreviewPageTest, public ::testing::WithParamInterface<int> {};

// A work folder on a file system of 512 KB (a tmpfs, which needs root) and a
// document of 4 MB: the salvage stops where the room ends, the run ends
// aborted and says why, and nothing salvaged stays behind.
TEST_P(FullWorkFolderTest, ADocumentThatDoesNotFitEndsAbortedAndSaysWhy) {
    const testutil::SmallTmpfs tmpfs(runtime.path(), 512);
    if (!tmpfs.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (root only)";
    GetApp().m_strInputFile = savetest::writeDocumentInput(
        inputs, "Big.dotx", savetest::documentXml({std::string(4u << 20, 'x')}));
    run(GetParam());
    EXPECT_EQ(statusText(), kAborted);
    expectFinished();
    EXPECT_FALSE(workFolderExists());
    EXPECT_TRUE(boxes.shown().empty());
    if (GetParam() == RECOVERY_MODE_STANDARD) {
        EXPECT_EQ(abortedPageText(),
                  QStringLiteral("Nothing could be recovered from Big.dotx.\n\n"
                                 "Reason: not enough space in the work folder."));
    } else {
        ASSERT_FALSE(logLines().isEmpty());
        EXPECT_EQ(
            logLines().back(),
            QStringLiteral("Repairing process aborted: not enough space in the work folder."));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FullWorkFolderTest,
                         ::testing::Values(RECOVERY_MODE_STANDARD, RECOVERY_MODE_ADVANCED),
                         [](const auto& info) {
                             return info.param == RECOVERY_MODE_ADVANCED ? "Advanced" : "Standard";
                         });

class CorpusPreviewTest : public PreviewPageTest,
                          public ::testing::WithParamInterface<const char*> {};

// Real documents previewed in Standard mode show their text (grabbed to look at).
TEST_P(CorpusPreviewTest, ShowsTheText) {
    const auto corpus = testutil::corpusDir();
    if (!corpus || !fs::is_regular_file(*corpus / GetParam()))
        GTEST_SKIP() << "no corpus";
    GetApp().m_strInputFile = (*corpus / GetParam()).string();
    run(RECOVERY_MODE_STANDARD);
    EXPECT_EQ(statusText(), kCompleted);
    EXPECT_FALSE(browserText().trimmed().isEmpty());
    EXPECT_TRUE(shot(QStringLiteral("preview-corpus-") +
                     QString::fromLatin1(GetParam()).section(QLatin1Char('.'), 0, 0)));
}

INSTANTIATE_TEST_SUITE_P(Documents, CorpusPreviewTest,
                         ::testing::Values("officeimo__ExampleTemplate.dotx",
                                           "docx4j__Docx4j_Russian.docx",
                                           "pandoc__german_styled_lists.docx"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase_if(name,
                                           [](char c) { return !std::isalnum((unsigned char)c); });
                             return name;
                         });

// A copy whose document data lost 2,000 bytes to zeros shows what lies before
// the damage: the opening table's text, closed on the page.
TEST_F(PreviewPageTest, AZeroedCorpusCopyShowsWhatTheDamageLeft) {
    const auto corpus = testutil::corpusDir();
    const char* name = "openxmlsdk__ProjectQualityPlan_TP10185896.dotx";
    if (!corpus || !fs::is_regular_file(*corpus / name))
        GTEST_SKIP() << "no corpus";
    std::string bytes = testutil::readFile(*corpus / name);
    ASSERT_GT(bytes.size(), 7000u);
    std::fill(bytes.begin() + 5000, bytes.begin() + 7000, '\0');
    fs::create_directories(inputs);
    const fs::path copy = inputs / "Zeroed.dotx";
    testutil::writeFile(copy, bytes);
    GetApp().m_strInputFile = copy.string();
    run(RECOVERY_MODE_STANDARD);
    // The zeroed bytes lie in the document's data: the status line says so.
    EXPECT_EQ(statusText(),
              QStringLiteral("The document was damaged: part of its text may be missing."));
    EXPECT_TRUE(browserText().contains(QStringLiteral("Project Name:")))
        << browserText().toStdString();
    EXPECT_TRUE(shot(QStringLiteral("preview-corpus-zeroed-ProjectQualityPlan")));
}

// A damaged document of which no text is left: no rendition, and the browser
// says why.
TEST_F(PreviewPageTest, ADamagedDocumentWithoutTextEndsAbortedAndSaysWhy) {
    GetApp().m_strInputFile =
        savetest::writeDocumentInput(inputs, "Cut.dotx",
                                     "<?xml version=\"1.0\"?><w:document "
                                     "xmlns:w=\"urn:w\"><w:body><w:p w:rsidR=\"1\"><w:r><w:t>cu");
    run(RECOVERY_MODE_STANDARD);
    EXPECT_EQ(statusText(), kAborted);
    expectFinished();
    EXPECT_EQ(abortedPageText(),
              QStringLiteral("Nothing could be recovered from Cut.dotx.\n\n"
                             "Reason: no text could be recovered from the document."));
    EXPECT_FALSE(workFolderExists());
}

TEST_F(PreviewPageTest, ACorpusDocumentIsPreviewedInBothModes) {
    const auto corpus = testutil::corpusDir();
    if (!corpus || !fs::is_regular_file(*corpus / "officeimo__ExampleTemplate.dotx"))
        GTEST_SKIP() << "no corpus";
    GetApp().m_strInputFile = (*corpus / "officeimo__ExampleTemplate.dotx").string();
    run(RECOVERY_MODE_STANDARD);
    EXPECT_EQ(statusText(), kCompleted);
    EXPECT_GE(thumbnailTexts().size(), 1);
    EXPECT_TRUE(browserUrl().toLocalFile().endsWith(QStringLiteral("/output.html")));
    EXPECT_FALSE(browserText().trimmed().isEmpty());
    EXPECT_TRUE(shot(QStringLiteral("preview-standard-corpus")));
    EXPECT_FALSE(workFolderExists());

    click("IDC_BTN_BACK");
    statuses.clear();
    run(RECOVERY_MODE_ADVANCED);
    EXPECT_EQ(statusText(), kCompleted);
    EXPECT_EQ(logLines().back(), kCompleted);
}

} // namespace
