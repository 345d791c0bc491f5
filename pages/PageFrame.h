#pragma once
// The frame that every wizard page shares: a frameless 520 x 300 dialog-unit
// window under the header banner, dragged by its surface, deaf to Enter and
// Esc (platform::KitDialog); the Help menu button ("Help", "About"); minimise
// and caption-close icon buttons; the close question and the refusal while a
// worker runs; the message-box convention; and the page chain of Next, Back
// and Home.
//
// A page builds its controls in its constructor at the rectangles of its
// layout (the helpers below convert dialog units), and sets them up in
// OnInitDialog, which Create (or DoModal) runs once, in this order:
//   1-3. (the base has nothing to do; the application style sheet paints)
//   4.   SetUpHelpMenu on the Help menu button
//   5.   SetUpButton on the kit buttons, Help and Close first
//   6.   SetUpIconButton on minimise, then caption close
//        (SetUpFrameButtons does 4 to 6 for the buttons of the frame)
//   7.   the page's own controls and defaults
//   8.   SetPageText, and DeleteTempFolder on every page but the home page
//
// The chain: Next deletes the page this page made on its previous Next (and
// with it every later page), makes the next page with this page as parent,
// runs its set-up, shows it in this page's place and hides this page. Back
// deletes the work folder, shows the parent and closes this page's window
// (the object stays with the parent until the parent's next Next). Home
// deletes the work folder, hides this page and shows the home page; the pages
// between stay hidden.

#include "platform/qt/DialogUnits.h"
#include "platform/qt/IconButton.h"
#include "platform/qt/KitButton.h"
#include "platform/qt/KitDialog.h"
#include "platform/qt/MenuButton.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/UiThread.h"

#include <QPointer>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <utility>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QRadioButton;

// The Help menu and its commands.
inline constexpr int IDR_HELP_MENU = 173;
inline constexpr int ID_MENU_HELP = 32771;
inline constexpr int ID_MENU_ABOUT = 32773;

// The frame's texts.
inline constexpr char kPageText[] = "Quorvel Dotx Repair(Full) v2.0";
inline constexpr char kCloseQuestion[] = "Do you want to close the application?";
inline constexpr char kWaitRefusal[] = "Please wait while process is running.";
inline constexpr char kStopQuestion[] = "Do you want to stop the running process?";

// The buttons whose images and tooltips are the same on every page.
enum class FrameButton { Help, Close, Next, Back, Home, Stop, Minimize, CloseCaption };

struct ButtonLook {
    int normalImage;
    int hotImage;
    const char* tooltip;
};
const ButtonLook& frameButtonLook(FrameButton button);

class PageFrame : public platform::KitDialog {
    Q_OBJECT
public:
    // A 520 x 300 dialog-unit page under `parent` (null for the home page).
    // Clears the application's running flag, as every page constructor does.
    explicit PageFrame(QWidget* parent);
    ~PageFrame() override;

    // Runs OnInitDialog once (the window's creation); false when it failed.
    bool Create();
    // Create, show, then the program's loop until Close ends it (the home
    // page). Returns the loop's exit code.
    int DoModal();

    // The page that made this one; null for the home page.
    PageFrame* ParentPage() const;
    // The first page of the chain.
    PageFrame* HomePage();

    // Replaces what Close does after "Yes" once the work folder is gone
    // (ending the program's loop); tests record it instead. An empty function
    // restores the default.
    static void SetQuitHandler(std::function<void()> quit);

    // The frame's handlers, bound to the controls by each page.
    void OnBnClickedMinimize();
    void OnBnClickedHelpMenu();
    virtual void OnBnClickedClose();
    void OnBnClickedCloseCaption() { OnBnClickedClose(); }
    void OnBnClickedBack();
    void OnBnClickedHome();

protected:
    virtual bool OnInitDialog() = 0;
    // The running test of Close, Back and Home: while it holds they only show
    // the refusal. The home and recovery-mode pages have none.
    virtual bool IsProcessRunning() const { return false; }

    // The Next rule for the page kind held in `slot`.
    template <class Page> Page* OpenNextPage(QPointer<Page>& slot);

    // A message box of this page (owner the page). Any thread.
    int MessageBox(const QString& text, unsigned type = platform::MB_ICONINFORMATION);
    // Runs f on the user-interface thread, the way a worker changes a control.
    template <class F> auto UiCall(F&& f) { return platform::callOnUiThread(std::forward<F>(f)); }

    // Set-up steps.
    void SetUpHelpMenu(platform::MenuButton* button);
    void SetUpButton(platform::KitButton* button, FrameButton look);
    void SetUpButton(platform::KitButton* button, int normalImage, int hotImage,
                     const QString& tooltip);
    void SetUpIconButton(platform::IconButton* button, FrameButton look);
    void SetUpIconButton(platform::IconButton* button, int normalImage, int hotImage,
                         const QString& tooltip);
    // Steps 4 to 6 for the frame's buttons: the Help menu; the looks of Help,
    // Close and then of `more` in their order; minimise, then caption close.
    struct FrameButtonSetUp {
        platform::KitButton* button;
        FrameButton look;
    };
    void SetUpFrameButtons(platform::MenuButton* help, platform::KitButton* close,
                           std::initializer_list<FrameButtonSetUp> more,
                           platform::IconButton* minimize, platform::IconButton* closeCaption);
    void SetPageText();

    // The layout: controls named by their ids, at rectangles in dialog units.
    QLabel* AddBanner();
    QLabel* AddStatic(const char* id, const QString& text, int x, int y, int w, int h);
    QGroupBox* AddGroupBox(const QString& text, int x, int y, int w, int h);
    platform::KitButton* AddButton(const char* id, const QString& text, int x, int y, int w, int h);
    platform::MenuButton* AddMenuButton(const char* id, const QString& text, int x, int y, int w,
                                        int h);
    platform::IconButton* AddIconButton(const char* id, int x, int y, int w, int h);
    QLineEdit* AddEdit(const char* id, int x, int y, int w, int h);
    QCheckBox* AddCheckBox(const char* id, const QString& text, int x, int y, int w, int h);
    QRadioButton* AddRadioButton(const char* id, const QString& text, int x, int y, int w, int h);
    QProgressBar* AddProgress(const char* id, int x, int y, int w, int h);

    // Connects the four controls that every page has to the frame's handlers.
    void ConnectFrameButtons(platform::MenuButton* help, QAbstractButton* close,
                             QAbstractButton* minimize, QAbstractButton* closeCaption);
    // The same, with the Back and Home buttons of the pages after the first two.
    void ConnectFrameButtons(platform::MenuButton* help, QAbstractButton* close,
                             QAbstractButton* minimize, QAbstractButton* closeCaption,
                             QAbstractButton* back, QAbstractButton* home);

    // The Stop button of a page with a worker: while `running` is 1, asks the
    // stop question and lowers the flag on "Yes"; otherwise does nothing.
    void AskToStop(std::atomic<int>& running);
    // The end of a worker's run, before its last words: lowers `running` and
    // closes a stop question and a "Please wait" refusal still open on the
    // page, which the end has answered. Any thread.
    void EndRun(std::atomic<int>& running);

    // Esc never reaches here (the kit dialog swallows it); the window manager's
    // close request does, and acts as the Close button.
    void reject() override;

    QMenu* m_menuHelp = nullptr;
    platform::MenuButton* m_helpButton = nullptr;

private:
    void ShowAt(const QPoint& place);

    bool m_created = false;
};

template <class Page> Page* PageFrame::OpenNextPage(QPointer<Page>& slot) {
    try {
        delete slot.data();
        slot = nullptr;
        slot = new Page(this);
        slot->Create();
        static_cast<PageFrame*>(slot.data())->ShowAt(pos());
        hide();
        return slot.data();
    } catch (...) {
        // What was done stays done; this page stays shown.
        return slot.data();
    }
}
