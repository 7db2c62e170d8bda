/*
 * Implements the locks, semaphores and text cell that processes share across a fork. A SharedText
 * keeps its Cell, with mutex and length, at the start of its region and the characters right after
 * it; get and set both hold that mutex. Failed initialisations, locks and waits throw
 * std::system_error, while a busy lock, an empty semaphore or a timeout returns false.
 */
#include "platform/Shared.hpp"

#include <boost/interprocess/anonymous_shared_memory.hpp>

#include <cerrno>
#include <ctime>
#include <system_error>

namespace plat {

namespace {

// For pthread calls, which return their error code; the semaphore calls set errno instead.
void check(int code, const char* what)
{
    if (code != 0)
        throw std::system_error(code, std::generic_category(), what);
}

} // namespace

// An empty mapping is refused by the system, so zero bytes become one.
SharedRegion::SharedRegion(std::size_t bytes)
    : region_(boost::interprocess::anonymous_shared_memory(bytes == 0 ? 1 : bytes))
{
}

SharedMutex::SharedMutex()
{
    pthread_mutexattr_t attr;
    check(pthread_mutexattr_init(&attr), "pthread_mutexattr_init");
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    const int r = pthread_mutex_init(&mutex_, &attr);
    // Destroyed before the result is checked, so a failed init does not leak the attributes.
    pthread_mutexattr_destroy(&attr);
    check(r, "pthread_mutex_init");
}

SharedMutex::~SharedMutex() { pthread_mutex_destroy(&mutex_); }

void SharedMutex::lock()
{
    const int r = pthread_mutex_lock(&mutex_);
    if (r == EOWNERDEAD) {
        // The holder died inside its critical section. Every writer here leaves the data whole
        // at each step that matters, so taking it over is safe.
        pthread_mutex_consistent(&mutex_);
        return;
    }
    check(r, "pthread_mutex_lock");
}

bool SharedMutex::try_lock()
{
    const int r = pthread_mutex_trylock(&mutex_);
    // The caller already holds the lock here. Unlocking without marking it consistent would make
    // the mutex unusable for good.
    if (r == EOWNERDEAD) {
        pthread_mutex_consistent(&mutex_);
        return true;
    }
    if (r == EBUSY)
        return false;
    check(r, "pthread_mutex_trylock");
    return true;
}

void SharedMutex::unlock() { pthread_mutex_unlock(&mutex_); }

SharedSemaphore::SharedSemaphore(unsigned initial)
{
    if (sem_init(&sem_, 1, initial) != 0)
        throw std::system_error(errno, std::generic_category(), "sem_init");
}

SharedSemaphore::~SharedSemaphore() { sem_destroy(&sem_); }

void SharedSemaphore::wait()
{
    // A signal handler can interrupt the wait, which then starts again.
    while (sem_wait(&sem_) != 0) {
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "sem_wait");
    }
}

bool SharedSemaphore::try_wait()
{
    while (sem_trywait(&sem_) != 0) {
        if (errno == EAGAIN)
            return false;
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "sem_trywait");
    }
    return true;
}

bool SharedSemaphore::wait_for(std::chrono::nanoseconds timeout)
{
    // The deadline is absolute, so retries after a signal do not lengthen the wait.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // tv_nsec must stay below one second: 800 ms plus a 500 ms timeout carries one second and
    // leaves 300 ms. A negative timeout counts as zero.
    const auto total = std::chrono::nanoseconds(deadline.tv_nsec) + (timeout.count() > 0 ? timeout : std::chrono::nanoseconds(0));
    deadline.tv_sec += static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(total).count());
    deadline.tv_nsec = static_cast<long>((total % std::chrono::seconds(1)).count());
    while (sem_clockwait(&sem_, CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno == ETIMEDOUT)
            return false;
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "sem_clockwait");
    }
    return true;
}

void SharedSemaphore::post() { sem_post(&sem_); }

SharedText::SharedText(const std::string& initial, std::size_t capacity)
    : region_(sizeof(Cell) + capacity), capacity_(capacity)
{
    // The mutex must exist before set locks it.
    cell_ = new (region_.data()) Cell;
    bytes_ = static_cast<char*>(region_.data()) + sizeof(Cell);
    set(initial);
}

SharedText::~SharedText() { cell_->~Cell(); }

std::string SharedText::get() const
{
    std::lock_guard lock(cell_->mutex);
    return std::string(bytes_, cell_->length);
}

void SharedText::set(const std::string& text)
{
    std::size_t n = text.size();
    // With capacity 4, "abcé" has 5 bytes; byte 4 is a continuation, so n drops to 3 and "abc"
    // remains.
    if (n > capacity_) {
        n = capacity_;
        // Step back over continuation bytes so a character is never cut in half.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::lock_guard lock(cell_->mutex);
    std::memcpy(bytes_, text.data(), n);
    cell_->length = n;
}

} // namespace plat
