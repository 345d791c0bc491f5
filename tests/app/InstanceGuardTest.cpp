/*
 * Tests CInstanceGuard, a single-instance lock on a lock file in a given folder. A guard that gets
 * the lock records 0 in m_dwCreateError and a descriptor in m_hMutex. One refused because another
 * guard holds the lock records ERROR_ALREADY_EXISTS and -1, and an unusable lock file gives some
 * other nonzero error and -1. In-process tests construct guards directly. The process tests spawn
 * the helper program, with TMPDIR pointing at a test folder, and read the outcome of its global
 * guard from its output. They show the lock is free again after its holder exits or is killed.
 */
#include "app/InstanceGuard.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The parent's environment, copied for the helper with TMPDIR replaced.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The lock file name is fixed, so every copy of the program contends for the same file within a
// folder.
TEST(InstanceGuard, LockFileIsNamedAfterTheInstanceName) {
    EXPECT_EQ(CInstanceGuard::LockFileName(),
              "Global_{QUORVELTOOLSDOTXRECOVERYV2.0_EXE_RUNNING}.lock");
}

TEST(InstanceGuard, SecondHolderInOneProcessIsRefusedUntilTheFirstEnds) {
    testutil::TempDir dir;
    {
        CInstanceGuard first(dir.path());
        EXPECT_EQ(first.m_dwCreateError, 0u);
        EXPECT_GE(first.m_hMutex, 0);
        // The refusal applies between guard objects even inside one process.
        CInstanceGuard second(dir.path());
        EXPECT_EQ(second.m_dwCreateError, ERROR_ALREADY_EXISTS);
        EXPECT_EQ(second.m_hMutex, -1);
    }
    // Both earlier guards were destroyed at the end of the block, which releases the lock.
    CInstanceGuard third(dir.path());
    EXPECT_EQ(third.m_dwCreateError, 0u);
}

// A lock that cannot be had for another reason leaves the program running
// without the guard: an error that is not ERROR_ALREADY_EXISTS.
TEST(InstanceGuard, UnusableLockFileIsNoRefusal) {
    testutil::TempDir dir;
    // The lock file name is a link to a target that does not exist; the "missing" folder does not
    // exist at all.
    fs::create_symlink(dir.path() / "target", dir.path() / CInstanceGuard::LockFileName());
    for (const fs::path& folder : {dir.path() / "missing", dir.path()}) {
        CInstanceGuard guard(folder);
        EXPECT_NE(guard.m_dwCreateError, 0u) << folder;
        EXPECT_NE(guard.m_dwCreateError, ERROR_ALREADY_EXISTS) << folder;
        EXPECT_EQ(guard.m_hMutex, -1) << folder;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "target")); // the link was not followed
}

// A copy of the helper program, which holds the real g_instanceGuard, with its
// lock folder ($TMPDIR) set to `tmpDir`.
class Helper {
public:
    // O_CLOEXEC keeps the pipe ends out of the helper except the two that dup2 places on its
    // standard input and output.
    Helper(const fs::path& tmpDir, bool hold) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0)
                env.emplace_back(*e);
        env.push_back("TMPDIR=" + tmpDir.string());
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = QDR_GUARD_HELPER;
        std::string mode = hold ? "hold" : "once";
        char* argv[] = {program.data(), mode.data(), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
        if (rc != 0)
            throw std::runtime_error("posix_spawn: " + std::string(std::strerror(rc)));
    }
    // Release first lets a holding helper end; a helper still running is then killed and reaped.
    // Checking m_pid > 0 matters because wait sets it to -1, and kill with -1 would signal every
    // process the user may signal.
    ~Helper() {
        release();
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
        ::close(m_out);
    }

    // The guard outcome that the copy printed.
    std::string outcome() {
        std::string line;
        char c;
        // Reads one byte at a time up to a newline or end of file, so a helper that dies before
        // printing yields "" instead of blocking.
        while (::read(m_out, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    // Lets a holding copy end normally.
    void release() {
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
    }
    void kill() { ::kill(m_pid, SIGKILL); }
    // Waits for the copy's end; its wait status.
    int wait() {
        int status = 0;
        // waitpid is retried when a signal interrupts it.
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return status;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
};

TEST(InstanceGuardProcesses, SecondCopyRefusedAndLockFreeAfterTheFirstEnds) {
    testutil::TempDir tmp;
    Helper first(tmp.path(), true);
    ASSERT_EQ(first.outcome(), "0");
    {
        Helper second(tmp.path(), false);
        // The second copy prints the refusal outcome and still exits with status 0.
        EXPECT_EQ(second.outcome(), "183");
        const int status = second.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The lock file remains on disk after a copy ends, so its existence alone does not mean the
    // lock is held.
    EXPECT_TRUE(fs::exists(tmp.path() / CInstanceGuard::LockFileName()));

    first.release();
    const int status = first.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Helper next(tmp.path(), false);
    EXPECT_EQ(next.outcome(), "0");
}

TEST(InstanceGuardProcesses, LockFreeAfterTheHolderWasKilled) {
    testutil::TempDir tmp;
    Helper first(tmp.path(), true);
    ASSERT_EQ(first.outcome(), "0");
    first.kill();
    const int status = first.wait();
    // Even when the holder dies by SIGKILL with no cleanup, the next copy gets the lock.
    EXPECT_TRUE(WIFSIGNALED(status));
    Helper next(tmp.path(), false);
    EXPECT_EQ(next.outcome(), "0");
}

} // namespace
