#pragma once
// A page made of the frame alone, for testing it: banner, Help, Home, Back,
// Next and Stop in one place, Close, and the two icon buttons, at the
// rectangles of the later pages. Its running test reads the application's
// flag, as the preview and save pages do; `testsRunning` off makes it a page
// without one (home, recovery mode).

#include "app/App.h"
#include "pages/PageFrame.h"

#include <QLabel>

class FramePage : public PageFrame {
    Q_OBJECT
public:
    explicit FramePage(QWidget* parent = nullptr) : PageFrame(parent) {
        ++constructed;
        AddBanner();
        m_btnHelp = AddMenuButton("IDC_BTN_HELP", QStringLiteral("Help"), 5, 278, 55, 18);
        m_btnHome = AddButton("IDC_BTN_HOME", QStringLiteral("Home"), 65, 278, 55, 18);
        m_btnBack = AddButton("IDC_BTN_BACK", QStringLiteral("Back"), 340, 278, 55, 18);
        m_btnStop = AddButton("IDC_BTN_STOP", QStringLiteral("Stop"), 400, 278, 55, 18);
        m_btnNext = AddButton("IDC_BTN_NEXT", QStringLiteral("Next"), 400, 278, 55, 18);
        m_btnClose = AddButton("IDCANCEL", QStringLiteral("Close"), 460, 278, 55, 18);
        m_btnMinimize = AddIconButton("IDC_BTN_MINIMIZE", 483, 0, 18, 14);
        m_btnCloseCaption = AddIconButton("IDC_BTN_CLOSE_CAPTION", 501, 0, 18, 14);
        AddStatic("IDC_STATIC_STATUS", QStringLiteral("Please wait while process is running...."),
                  39, 212, 222, 15);
        ConnectFrameButtons(m_btnHelp, m_btnClose, m_btnMinimize, m_btnCloseCaption, m_btnBack,
                            m_btnHome);
        connect(m_btnNext, &QAbstractButton::clicked, this, [this] { OpenNextPage(m_pNext); });
    }
    ~FramePage() override { ++destroyed; }

    // A page named `name` under `parent` (null: a home page), set up, with
    // its running test on or off.
    static FramePage* make(QWidget* parent, const char* name, bool withRunningTest) {
        auto* page = new FramePage(parent);
        page->setObjectName(QString::fromLatin1(name));
        page->testsRunning = withRunningTest;
        page->Create();
        return page;
    }

    bool testsRunning = true;
    QPointer<FramePage> m_pNext;
    static inline int constructed = 0;
    static inline int destroyed = 0;

protected:
    bool OnInitDialog() override {
        SetUpFrameButtons(m_btnHelp, m_btnClose,
                          {{m_btnNext, FrameButton::Next},
                           {m_btnBack, FrameButton::Back},
                           {m_btnHome, FrameButton::Home},
                           {m_btnStop, FrameButton::Stop}},
                          m_btnMinimize, m_btnCloseCaption);
        m_btnStop->hide();
        SetPageText();
        return true;
    }
    bool IsProcessRunning() const override {
        return testsRunning && GetApp().m_bProcessRunning != 0;
    }

private:
    platform::MenuButton* m_btnHelp;
    platform::KitButton* m_btnHome;
    platform::KitButton* m_btnBack;
    platform::KitButton* m_btnStop;
    platform::KitButton* m_btnNext;
    platform::KitButton* m_btnClose;
    platform::IconButton* m_btnMinimize;
    platform::IconButton* m_btnCloseCaption;
};
