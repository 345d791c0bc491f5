/*
 * Implements the frame every wizard page shares: it places controls at dialog-unit rectangles,
 * gives the frame buttons their images and tooltips from one table, and handles Help, minimise,
 * Close, Back and Home. Pages form a chain through their parent widgets, which ParentPage and
 * HomePage walk. Close, Back and Home do nothing but show the refusal while IsProcessRunning
 * holds; otherwise they delete the work folder first. A function-static quit handler, set through
 * SetQuitHandler, can replace the exit of the loop that DoModal runs. AskToStop and EndRun share
 * an atomic running flag with a page's worker.
 */
#include "pages/PageFrame.h"

#include "app/App.h"
#include "platform/qt/ActiveWindow.h"
#include "resources/images/Images.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>

namespace {

// A function-local static, so it exists before any page does and is shared by all of them; it
// stays empty until SetQuitHandler fills it.
std::function<void()>& quitHandler() {
    static std::function<void()> handler;
    return handler;
}

// Ends the home page's modal loop, which is the program's message loop (any
// loop of the user-interface thread ends with it).
void quitApplication() {
    // An empty std::function tests false, so after SetQuitHandler with an empty function the
    // default exit is used again.
    if (quitHandler())
        quitHandler()();
    else
        QCoreApplication::exit(0);
}

} // namespace

const ButtonLook& frameButtonLook(FrameButton button) {
    // Indexed by the enum's value, so the entries must keep the order of FrameButton's
    // declaration: FrameButton::Minimize is 6 and takes the seventh entry. A new enum value needs
    // an entry at the same position.
    static const ButtonLook looks[] = {
        {IDB_PNG_HELP, IDB_PNG_HELP_HOT, "Help for Quorvel Dotx Recovery"},
        {IDB_PNG_CLOSE, IDB_PNG_CLOSE_HOT, "Close the application"},
        {IDB_PNG_NEXT, IDB_PNG_NEXT_HOT, "Click next button to continue the application"},
        {IDB_PNG_BACK, IDB_PNG_BACK_HOT, "Click back button to get on the previous page"},
        {IDB_PNG_HOME, IDB_PNG_HOME_HOT,
         "Click home button to get on the home page of the software"},
        {IDB_PNG_STOP, IDB_PNG_STOP_HOT, "Stop the running process."},
        {IDI_MINIMIZE, IDI_MINIMIZE_HOT, "Minimize the application"},
        {IDI_CLOSE, IDI_CLOSE_HOT, "Close the application"},
    };
    return looks[static_cast<int>(button)];
}

// Qt::Window makes each page a top-level window of its own even though it has a parent page, so
// pages can be shown and hidden independently.
PageFrame::PageFrame(QWidget* parent) : platform::KitDialog(parent, Qt::Window) {
    setFixedSize(platform::dluSize(520, 300));
    // Every new page starts with the application's running flag at 0, so a flag left from an
    // earlier page never blocks this one.
    GetApp().m_bProcessRunning = 0;
}

PageFrame::~PageFrame() = default;

// m_created is set before OnInitDialog runs, so a second Create returns true without running the
// set-up again, even when the first run returned false.
bool PageFrame::Create() {
    if (m_created)
        return true;
    m_created = true;
    return OnInitDialog();
}

// Not QDialog::exec: hiding a dialog ends its exec loop, and the home page
// hides itself on Next while its loop must go on until Close ends it.
int PageFrame::DoModal() {
    // -1 tells the caller the set-up failed and no loop was run.
    if (!Create())
        return -1;
    show();
    QEventLoop loop;
    // exec returns the code the loop is ended with; quitApplication's default ends it with 0.
    return loop.exec();
}

PageFrame* PageFrame::ParentPage() const {
    // qobject_cast yields null when there is no parent or the parent is not a page, which is how
    // the home page is recognised.
    return qobject_cast<PageFrame*>(parentWidget());
}

PageFrame* PageFrame::HomePage() {
    // Climbs parent by parent until a page without a page parent is reached; a page with no parent
    // is its own home page.
    PageFrame* page = this;
    while (PageFrame* parent = page->ParentPage())
        page = parent;
    return page;
}

void PageFrame::SetQuitHandler(std::function<void()> quit) {
    quitHandler() = std::move(quit);
}

void PageFrame::OnBnClickedMinimize() {
    showMinimized();
}

void PageFrame::OnBnClickedHelpMenu() {
    // m_helpButton is only known once SetUpHelpMenu has run; before that a chosen command is
    // ignored.
    if (!m_helpButton)
        return;
    // The about box closes without giving the keyboard back by itself. (The
    // menu that was just chosen from may still count as the active window.)
    const platform::KeepActiveWindow keep(this);
    // command() is the action data set in SetUpHelpMenu; any other value does nothing.
    switch (m_helpButton->command()) {
    case ID_MENU_HELP:
        GetApp().ShowHelp();
        break;
    case ID_MENU_ABOUT:
        GetApp().ShowAbout();
        break;
    default:
        break;
    }
}

void PageFrame::OnBnClickedClose() {
    if (IsProcessRunning()) {
        MessageBox(QString::fromLatin1(kWaitRefusal));
        return;
    }
    // The program ends only on an explicit Yes; any other answer keeps it running.
    if (MessageBox(QString::fromLatin1(kCloseQuestion),
                   platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
        return;
    // The work folder goes before the quit, so a quit handler sees it already deleted.
    GetApp().DeleteTempFolder();
    quitApplication();
}

void PageFrame::OnBnClickedBack() {
    if (IsProcessRunning()) {
        MessageBox(QString::fromLatin1(kWaitRefusal));
        return;
    }
    GetApp().DeleteTempFolder();
    // The parent appears at this page's position before this window goes, so the window never
    // leaves a gap on the screen.
    if (PageFrame* parent = ParentPage())
        parent->ShowAt(pos());
    // The window goes; the object stays with the parent until its next Next.
    hide();
}

void PageFrame::OnBnClickedHome() {
    if (IsProcessRunning()) {
        MessageBox(QString::fromLatin1(kWaitRefusal));
        return;
    }
    GetApp().DeleteTempFolder();
    // The position is read before hide, while the window still has it, and passed on to the home
    // page.
    const QPoint place = pos();
    hide();
    PageFrame* home = HomePage();
    if (home != this)
        home->ShowAt(place);
}

// The pages replace each other at one place on the screen.
void PageFrame::ShowAt(const QPoint& place) {
    // Moving before show makes the page appear at once at the shared place; raise and
    // activateWindow bring it to the front and give it the keyboard.
    move(place);
    show();
    raise();
    activateWindow();
}

void PageFrame::reject() {
    // OnBnClickedClose is virtual, so a page's own Close handling also answers the window
    // manager's close request.
    OnBnClickedClose();
}

int PageFrame::MessageBox(const QString& text, unsigned type) {
    // Returns the id of the button chosen, which callers compare with platform::IDYES.
    return platform::messageBox(this, text, type);
}

void PageFrame::SetUpHelpMenu(platform::MenuButton* button) {
    // The menu is made only once per page, with the page as its parent; a later call only moves it
    // to the new button.
    if (!m_menuHelp) {
        m_menuHelp = new QMenu(this);
        m_menuHelp->setObjectName(QStringLiteral("IDR_HELP_MENU"));
        // Each action carries its command id as data, which OnBnClickedHelpMenu reads back through
        // command().
        m_menuHelp->addAction(QStringLiteral("Help"))->setData(ID_MENU_HELP);
        m_menuHelp->addAction(QStringLiteral("About"))->setData(ID_MENU_ABOUT);
    }
    m_helpButton = button;
    button->setPopup(m_menuHelp);
}

void PageFrame::SetUpButton(platform::KitButton* button, FrameButton look) {
    const ButtonLook& l = frameButtonLook(look);
    SetUpButton(button, l.normalImage, l.hotImage, QString::fromLatin1(l.tooltip));
}

void PageFrame::SetUpButton(platform::KitButton* button, int normalImage, int hotImage,
                            const QString& tooltip) {
    // A hot image id of 0 means none: an empty pixmap is passed instead of loading one.
    button->setImage(loadPixmap(normalImage), hotImage ? loadPixmap(hotImage) : QPixmap());
    button->setTooltip(tooltip);
}

void PageFrame::SetUpIconButton(platform::IconButton* button, FrameButton look) {
    const ButtonLook& l = frameButtonLook(look);
    SetUpIconButton(button, l.normalImage, l.hotImage, QString::fromLatin1(l.tooltip));
}

void PageFrame::SetUpIconButton(platform::IconButton* button, int normalImage, int hotImage,
                                const QString& tooltip) {
    button->setIcons(loadPixmap(normalImage), hotImage ? loadPixmap(hotImage) : QPixmap());
    button->setTooltipText(tooltip);
}

void PageFrame::SetUpFrameButtons(platform::MenuButton* help, platform::KitButton* close,
                                  std::initializer_list<FrameButtonSetUp> more,
                                  platform::IconButton* minimize,
                                  platform::IconButton* closeCaption) {
    SetUpHelpMenu(help);
    SetUpButton(help, FrameButton::Help);
    SetUpButton(close, FrameButton::Close);
    for (const FrameButtonSetUp& setUp : more)
        SetUpButton(setUp.button, setUp.look);
    SetUpIconButton(minimize, FrameButton::Minimize);
    SetUpIconButton(closeCaption, FrameButton::CloseCaption);
}

void PageFrame::SetPageText() {
    setWindowTitle(QString::fromLatin1(kPageText));
}

namespace {

template <class W> W* place(W* widget, const char* id, int x, int y, int w, int h) {
    // A null id leaves the object name unset, as for group boxes, which have no id.
    if (id)
        widget->setObjectName(QString::fromLatin1(id));
    widget->setGeometry(platform::dluRect(x, y, w, h));
    return widget;
}

} // namespace

QLabel* PageFrame::AddBanner() {
    // The banner spans the page's full width; lower puts it beneath its siblings, so controls
    // placed over it stay visible.
    auto* banner = place(new QLabel(this), "IDB_BANNER", 0, 0, 520, 49);
    banner->setPixmap(loadPixmap(IDB_BANNER));
    banner->setScaledContents(true);
    banner->lower();
    return banner;
}

QLabel* PageFrame::AddStatic(const char* id, const QString& text, int x, int y, int w, int h) {
    auto* label = place(new QLabel(text, this), id, x, y, w, h);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QGroupBox* PageFrame::AddGroupBox(const QString& text, int x, int y, int w, int h) {
    auto* group = place(new QGroupBox(text, this), nullptr, x, y, w, h);
    // Controls inside the box's rectangle are the page's children, not the box's, so it is lowered
    // to draw beneath them.
    group->lower();
    return group;
}

platform::KitButton* PageFrame::AddButton(const char* id, const QString& text, int x, int y, int w,
                                          int h) {
    return place(new platform::KitButton(text, this), id, x, y, w, h);
}

platform::MenuButton* PageFrame::AddMenuButton(const char* id, const QString& text, int x, int y,
                                               int w, int h) {
    return place(new platform::MenuButton(text, this), id, x, y, w, h);
}

platform::IconButton* PageFrame::AddIconButton(const char* id, int x, int y, int w, int h) {
    return place(new platform::IconButton(this), id, x, y, w, h);
}

QLineEdit* PageFrame::AddEdit(const char* id, int x, int y, int w, int h) {
    return place(new QLineEdit(this), id, x, y, w, h);
}

QCheckBox* PageFrame::AddCheckBox(const char* id, const QString& text, int x, int y, int w, int h) {
    return place(new QCheckBox(text, this), id, x, y, w, h);
}

QRadioButton* PageFrame::AddRadioButton(const char* id, const QString& text, int x, int y, int w,
                                        int h) {
    auto* radio = place(new QRadioButton(text, this), id, x, y, w, h);
    // Each radio starts its own group; the page keeps a pair exclusive.
    radio->setAutoExclusive(false);
    return radio;
}

QProgressBar* PageFrame::AddProgress(const char* id, int x, int y, int w, int h) {
    auto* bar = place(new QProgressBar(this), id, x, y, w, h);
    // A range of 0 to 100 with no text until a page, or a run's scale, sets another range.
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

void PageFrame::ConnectFrameButtons(platform::MenuButton* help, QAbstractButton* close,
                                    QAbstractButton* minimize, QAbstractButton* closeCaption) {
    connect(help, &platform::MenuButton::commandChosen, this, &PageFrame::OnBnClickedHelpMenu);
    connect(close, &QAbstractButton::clicked, this, &PageFrame::OnBnClickedClose);
    connect(minimize, &QAbstractButton::clicked, this, &PageFrame::OnBnClickedMinimize);
    connect(closeCaption, &QAbstractButton::clicked, this, &PageFrame::OnBnClickedCloseCaption);
}

void PageFrame::ConnectFrameButtons(platform::MenuButton* help, QAbstractButton* close,
                                    QAbstractButton* minimize, QAbstractButton* closeCaption,
                                    QAbstractButton* back, QAbstractButton* home) {
    // The six-button form connects the four common buttons first, then Back and Home.
    ConnectFrameButtons(help, close, minimize, closeCaption);
    connect(back, &QAbstractButton::clicked, this, &PageFrame::OnBnClickedBack);
    connect(home, &QAbstractButton::clicked, this, &PageFrame::OnBnClickedHome);
}

void PageFrame::AskToStop(std::atomic<int>& running) {
    // Only a running value of exactly 1 asks; any other value means there is nothing to stop.
    if (running != 1)
        return;
    if (MessageBox(QString::fromLatin1(kStopQuestion),
                   platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES)
        running = 0;
}

void PageFrame::EndRun(std::atomic<int>& running) {
    // The flag is lowered before the boxes are dismissed. Both boxes are found by their texts, so
    // only a stop question and a refusal still open are closed.
    running = 0;
    platform::dismissMessageBoxes(this, QString::fromLatin1(kStopQuestion));
    platform::dismissMessageBoxes(this, QString::fromLatin1(kWaitRefusal));
}
