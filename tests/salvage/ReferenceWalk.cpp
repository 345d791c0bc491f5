/*
 * Replays the scan in 1 MB blocks, recording the offsets of "PK\3\4" and "PK\1\2" signatures and
 * every progress message in send order. Full blocks test a local header's fields and may jump over
 * its data; the bytes after the last full block are walked with no header tests. The extraction
 * phase then sends 0, one position per recorded offset, and 1000. Clearing `running` after
 * `stopAfter` messages ends every loop; with 0 it is never cleared, since the count is at least 1
 * after a push.
 */
#include "tests/salvage/ReferenceWalk.h"

namespace ziptest {

namespace {

constexpr std::uint64_t MB = 1048576;

std::uint16_t u16(std::string_view b, std::uint64_t at) {
    // Little-endian, as ZIP fields are stored.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::int16_t s16(std::string_view b, std::uint64_t at) {
    return static_cast<std::int16_t>(u16(b, at));
}
std::uint32_t u32(std::string_view b, std::uint64_t at) {
    return u16(b, at) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}
bool is(std::string_view b, std::uint64_t at, char c3, char c4) {
    return b[at] == 'P' && b[at + 1] == 'K' && b[at + 2] == c3 && b[at + 3] == c4;
}

} // namespace

ReferenceRun referenceWalk(std::string_view file, std::size_t stopAfter) {
    ReferenceRun run;
    bool running = true;
    auto send = [&](unsigned message, std::uint64_t wParam, std::int64_t lParam) {
        run.messages.push_back(
            {message, static_cast<std::uintptr_t>(wParam), static_cast<std::intptr_t>(lParam)});
        if (run.messages.size() == stopAfter)
            running = false;
    };
    const std::uint64_t L = file.size();
    auto report = [&](std::uint64_t A) {
        // Truncates A/L in thousandths, e.g. A = 10,000 and L = 1,048,586 gives 9.
        send(WM_PROGRESS_SETPOS,
             static_cast<std::uint32_t>(static_cast<std::uint64_t>(
                 static_cast<double>(A) / static_cast<double>(L) * 1000.0)),
             0);
    };

    send(WM_PROGRESS_SETRANGE, 0, 1000);
    // Counts only the full blocks; 1 MB + 10 bytes gives one.
    const std::uint64_t N = L / MB;
    std::uint64_t filePosition = 0;
    bool cd = false;
    for (std::uint64_t C = 0; C < N; ++C) {
        if (!running || cd)
            break;
        const std::uint64_t S = filePosition;
        const std::string_view block = file.substr(S, MB);
        std::uint64_t p = 0;
        std::uint64_t A = S;
        bool jump = false;
        do {
            if (cd || jump || !running)
                break;
            if (is(block, p, 3, 4)) {
                // Version, flags and extra length must read non-negative as signed, and name
                // length at most 1024, so 0x8000 reads negative and passes.
                if (s16(block, p + 4) >= 0 && s16(block, p + 6) >= 0 && s16(block, p + 28) >= 0 &&
                    s16(block, p + 26) <= 1024) {
                    run.offsets.push_back(S + p);
                    // The data end uses the compressed size and the 30 fixed bytes only, without
                    // name or extra lengths.
                    const std::uint64_t E = p + u32(block, p + 18) + 30;
                    if (E >= MB) {
                        // A header at 1,000,000 with 2,000,000 bytes gives E = 3,000,030, so k =
                        // 2: with the loop's ++C two blocks are skipped and A is 2 MB.
                        const std::uint64_t k = E / MB;
                        C += k - 1;
                        jump = true;
                        A = S + k * MB;
                    } else {
                        p = E;
                        A = S + E;
                    }
                } else {
                    p += 30;
                    A += 30;
                }
                report(A);
            } else if (is(block, p, 1, 2)) {
                run.offsets.push_back(S + p);
                cd = true;
                if (A % 10000 == 0)
                    report(A);
            } else {
                ++p;
                ++A;
                if (A % 10000 == 0)
                    report(A);
            }
        } while (p < MB - 30);
        // The next block starts 30 bytes back, e.g. 1,048,516 after the first block, or 2 MB - 30
        // after the jump above.
        filePosition = A - 30;
    }

    // The rest of the archive, from where the full blocks left the file to its end.
    if (!cd && running && filePosition < L) {
        const std::uint64_t S = filePosition;
        const std::string_view block = file.substr(S);
        // The size check keeps size() - 4 from wrapping around.
        for (std::uint64_t p = 0; block.size() >= 4 && p <= block.size() - 4;) {
            if (cd || !running)
                break;
            if (is(block, p, 3, 4)) {
                run.offsets.push_back(S + p);
                p += 4;
                report(S + p);
            } else {
                if (is(block, p, 1, 2)) {
                    run.offsets.push_back(S + p);
                    cd = true;
                } else {
                    ++p;
                }
                if ((S + p) % 10000 == 0)
                    report(S + p);
            }
        }
    }

    run.scanMessages = run.messages.size();
    // The first offset's position is also 0; after a stop in the scan only this 0 and the final
    // 1000 follow.
    send(WM_PROGRESS_SETPOS, 0, 0);
    const std::size_t n = run.offsets.size();
    for (std::size_t i = 0; i < n && running; ++i)
        send(WM_PROGRESS_SETPOS,
             static_cast<std::uint32_t>(static_cast<std::uint64_t>(
                 static_cast<double>(i) / static_cast<double>(n) * 1000.0)),
             0);
    send(WM_PROGRESS_SETPOS, 1000, 0);
    return run;
}

} // namespace ziptest
