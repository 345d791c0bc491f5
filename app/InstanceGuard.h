#pragma once
// The single-instance guard: an exclusive flock on a lock file in the system
// temporary folder, named after the program's instance name. The lock is taken
// when the guard is constructed and held until it is destroyed; the kernel drops
// it when the process ends in any way, so a dead copy never blocks a new one.

#include <filesystem>
#include <string>

// The code kept when another live copy holds the lock.
inline constexpr unsigned long ERROR_ALREADY_EXISTS = 183;

// The program's instance name; the lock file is named after it.
inline constexpr const char* kInstanceName = "Global\\{QUORVELTOOLSDOTXRECOVERYV2.0_EXE_RUNNING}";

class CInstanceGuard {
public:
    // Takes the lock in the system temporary folder ($TMPDIR, else /tmp).
    CInstanceGuard();
    // Takes the lock in `lockFolder` (tests).
    explicit CInstanceGuard(const std::filesystem::path& lockFolder);
    ~CInstanceGuard();
    CInstanceGuard(const CInstanceGuard&) = delete;
    CInstanceGuard& operator=(const CInstanceGuard&) = delete;

    // The lock file's name: the instance name with every character that does
    // not belong in a file name replaced by "_", and ".lock".
    static std::string LockFileName();

    // 0 when this process holds the lock; ERROR_ALREADY_EXISTS when another live
    // process holds it; any other value (an errno) when the lock file could not
    // be opened or locked, in which case the program runs without the guard.
    unsigned long m_dwCreateError = 0;
    // The locked file's descriptor; -1 when this process does not hold the lock.
    int m_hMutex = -1;
};

// The guard of the program, constructed during static initialisation. Defined
// only in the program itself (InstanceGuardGlobal.cpp), never in test binaries.
extern CInstanceGuard g_instanceGuard;
