/*
 * Starts real child processes to check exit codes, termination and the shared-memory types through
 * which processes talk. Where timing matters, the child reports through a SharedValue or the queue
 * and the parent polls for that, so a kill lands after the wanted state is reached. Children meant
 * to stay alive loop on pause() until a signal ends them. The mutex and queue tests then check
 * that what a killed process held becomes usable again.
 */
#include "platform/Process.hpp"
#include "platform/Shared.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Alive means present and not a zombie waiting for a parent to reap it.
bool alive(pid_t pid)
{
    // On Linux this file disappears once the process has been reaped, so a failed read means it is
    // gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The command name stands in parentheses and may itself contain spaces or ')', so the last ')'
    // is the one to find. In "12 (a) b) S 1" the state letter S sits two places after it.
    const auto paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] != 'Z';
}

bool gone_within(pid_t pid, std::chrono::milliseconds limit)
{
    // waited adds up the sleeps and not the real time, so a busy machine may take longer than
    // limit. The check after the loop covers the final sleep.
    for (auto waited = 0ms; waited < limit; waited += 10ms) {
        if (!alive(pid))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return !alive(pid);
}

TEST(ChildProcess, RunsTheBodyAndReportsItsExitStatus)
{
    // Has to exist before the spawn, so that both processes share it; a plain int would change
    // only in the child's own memory.
    plat::SharedValue<int> seen(0);
    auto child = plat::ChildProcess::spawn("worker", [&] {
        seen.set(41);
        return 7;
    });
    // The body sets 41 before it returns 7, so once the child has ended both results can be read
    // without a race.
    while (child.running())
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(seen.get(), 41);
    EXPECT_EQ(child.exit_code(), 7);
}

TEST(ChildProcess, TerminateEndsAndReapsAWorkerThatIgnoresNothing)
{
    auto child = plat::ChildProcess::spawn("sleeper", [] {
        // pause() returns after a handled signal, hence the loop. The return below is not reached,
        // but it gives the lambda its int result type.
        for (;;)
            pause();
        return 0;
    });
    // Saved first, so the look into /proc does not depend on what pid() gives after terminate.
    const pid_t pid = child.pid();
    EXPECT_TRUE(child.running());
    child.terminate();
    EXPECT_FALSE(child.running());
    EXPECT_FALSE(alive(pid));
}

TEST(ChildProcess, AWorkerDoesNotOutliveTheProcessThatStartedIt)
{
    // Zero means the worker has not started. Its pid must travel through shared memory, since the
    // worker object exists only in the middle process.
    plat::SharedValue<pid_t> grandchild(0);
    auto parent = plat::ChildProcess::spawn("parent", [&] {
        auto worker = plat::ChildProcess::spawn("worker", [] {
            for (;;)
                pause();
            return 0;
        });
        grandchild.set(worker.pid());
        for (;;)
            pause();
        return 0;
    });
    while (grandchild.get() == 0)
        std::this_thread::sleep_for(1ms);
    parent.kill_now(); // no destructor runs: only the death signal can end the worker
    // The worker is not this test's child and cannot be waited for here. It may remain a zombie
    // until its new parent reaps it, which alive() already counts as gone.
    EXPECT_TRUE(gone_within(grandchild.get(), 5000ms));
}

TEST(SharedMutex, AHolderKilledInsideTheCriticalSectionDoesNotBlockTheNextLocker)
{
    plat::SharedRegion region(sizeof(plat::SharedMutex));
    // Built inside the shared region before the spawn, so both processes lock the same object.
    // Placement new owns no memory, which is why the destructor is called by hand at the end,
    // while the region still exists.
    auto* mutex = new (region.data()) plat::SharedMutex;
    plat::SharedValue<int> locked(0);
    auto holder = plat::ChildProcess::spawn("holder", [&] {
        mutex->lock();
        locked.set(1);
        for (;;)
            pause();
        return 0;
    });
    // locked turns 1 only after lock() has returned, so the kill is sure to hit a process that
    // holds the mutex.
    while (locked.get() == 0)
        std::this_thread::sleep_for(1ms);
    holder.kill_now();
    // A plain process-shared mutex would stay held by the dead process for good.
    ASSERT_TRUE(mutex->try_lock());
    mutex->unlock();
    EXPECT_TRUE(mutex->try_lock()) << "taken over once, it stays usable";
    mutex->unlock();
    mutex->~SharedMutex();
}

struct Meta {
    int number;
};

TEST(SharedBufferQueue, CarriesBuffersInOrderBetweenProcessesAndBoundsTheirCount)
{
    plat::SharedBufferQueue<Meta> queue(2, 16);
    auto producer = plat::ChildProcess::spawn("producer", [&] {
        for (int i = 0; i < 5; ++i) {
            // Waits while both places are taken. Each claim is followed by one put_claimed, which
            // fills the place. Item i carries i + 1 bytes of value i, so item 2 is {2, 2, 2}.
            queue.claim_room();
            const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(i + 1), static_cast<std::uint8_t>(i));
            queue.put_claimed(Meta{i}, bytes);
        }
        return 0;
    });
    // Two fit; the producer waits for room rather than overwrite.
    while (queue.size() < 2)
        std::this_thread::sleep_for(1ms);
    // Gives a producer that failed to wait the time to put a third buffer, which the size check
    // would then show.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(queue.size(), 2u);
    for (int i = 0; i < 5; ++i) {
        auto item = queue.get(10s);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->meta.number, i);
        EXPECT_EQ(item->bytes, std::vector<std::uint8_t>(static_cast<std::size_t>(i + 1), static_cast<std::uint8_t>(i)));
    }
    EXPECT_FALSE(queue.get(20ms));
    EXPECT_FALSE(queue.get_nowait());
}

TEST(SharedBufferQueue, ReinitialisingGivesBackRoomThatAKilledProducerClaimed)
{
    plat::SharedBufferQueue<Meta> queue(2, 8);
    plat::SharedValue<int> claimed(0);
    auto producer = plat::ChildProcess::spawn("producer", [&] {
        queue.claim_room();
        queue.claim_room();
        // Set after both claims, so the kill leaves the queue with all its room claimed and
        // nothing put.
        claimed.set(2);
        for (;;)
            pause();
        return 0;
    });
    while (claimed.get() < 2)
        std::this_thread::sleep_for(1ms);
    producer.kill_now();
    // Done when the producer is dead and the next one not yet started, so no other process is
    // using the queue.
    queue.reinitialize();
    EXPECT_EQ(queue.size(), 0u);
    // Both places are free again: a new producer fills them without waiting.
    auto next = plat::ChildProcess::spawn("producer", [&] {
        queue.claim_room();
        queue.put_claimed(Meta{1}, std::vector<std::uint8_t>{1});
        queue.claim_room();
        queue.put_claimed(Meta{2}, std::vector<std::uint8_t>{2});
        return 0;
    });
    // If even one place were still lost, the second claim_room would wait and the process would
    // outlast the limit.
    EXPECT_TRUE(gone_within(next.pid(), 5000ms)) << "the producer found no room";
    EXPECT_EQ(queue.size(), 2u);
}

TEST(SharedText, KeepsWholeCharactersWhenCut)
{
    plat::SharedText text("", 5);
    // The limit counts bytes. "abcd" plus the two-byte character makes 6, and a cut at 5 would
    // split it, so it is dropped whole; "ab" plus the same character makes 4 and fits.
    const std::pair<std::string, std::string> table[] = {
        {"abc", "abc"}, {"abcdefg", "abcde"}, {"abcd\xc3\xa9", "abcd"}, {"ab\xc3\xa9", "ab\xc3\xa9"}};
    for (const auto& [in, out] : table) {
        text.set(in);
        EXPECT_EQ(text.get(), out) << in;
    }
}

} // namespace
