#pragma once
// The application object: the wizard state that every page and worker shares.
// Qt-free, so the salvage and the document engine can read the running flag.

#include <atomic>

class CQuorvelToolsMSWordRepProjApp {
public:
    // 1 while a preview or save worker runs; cleared to ask every loop to stop.
    std::atomic<int> m_bProcessRunning{0};
};

// The one application object of the process.
CQuorvelToolsMSWordRepProjApp& GetApp();
