#pragma once
// Memory and primitives shared with worker processes. A region is mapped before the fork, so the
// child sees the same pages. Workers may be killed at any moment, even inside a critical section:
// the mutex is robust (the next locker takes it over), and nothing here uses a process-shared
// condition variable, whose waiters killed mid-wait can leave the next signaller blocked for good.
#include <pthread.h>
#include <semaphore.h>

#include <boost/interprocess/mapped_region.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace plat {

// Anonymous shared memory, zero-filled, unmapped when destroyed.
class SharedRegion {
public:
    explicit SharedRegion(std::size_t bytes);
    void* data() const { return region_.get_address(); }
    std::size_t size() const { return region_.get_size(); }

private:
    boost::interprocess::mapped_region region_;
};

// A process-shared mutex that survives the death of the process holding it.
class SharedMutex {
public:
    SharedMutex();
    ~SharedMutex();
    SharedMutex(const SharedMutex&) = delete;
    SharedMutex& operator=(const SharedMutex&) = delete;

    void lock();
    void unlock();
    bool try_lock();

private:
    pthread_mutex_t mutex_;
};

// A process-shared counting semaphore. Posting never blocks, whoever died waiting on it.
class SharedSemaphore {
public:
    explicit SharedSemaphore(unsigned initial);
    ~SharedSemaphore();
    SharedSemaphore(const SharedSemaphore&) = delete;
    SharedSemaphore& operator=(const SharedSemaphore&) = delete;

    void wait();
    bool try_wait();
    // False when `timeout` passed first (measured on the monotonic clock).
    bool wait_for(std::chrono::nanoseconds timeout);
    void post();

private:
    sem_t sem_;
};

// One value of a trivially copyable type, shared between processes and read and written whole.
template <class T>
class SharedValue {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    explicit SharedValue(T initial = T{}) : region_(sizeof(Cell))
    {
        cell_ = new (region_.data()) Cell;
        cell_->value = initial;
    }
    ~SharedValue() { cell_->~Cell(); }
    SharedValue(const SharedValue&) = delete;
    SharedValue& operator=(const SharedValue&) = delete;

    T get() const
    {
        std::lock_guard lock(cell_->mutex);
        return cell_->value;
    }
    void set(T value)
    {
        std::lock_guard lock(cell_->mutex);
        cell_->value = value;
    }

private:
    struct Cell {
        SharedMutex mutex;
        T value;
    };
    SharedRegion region_;
    Cell* cell_;
};

// A text of at most `capacity` bytes shared between processes; longer texts are cut at a
// UTF-8 character boundary.
class SharedText {
public:
    explicit SharedText(const std::string& initial = {}, std::size_t capacity = 1024);
    ~SharedText();
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

    std::string get() const;
    void set(const std::string& text);
    std::size_t capacity() const { return capacity_; }

private:
    struct Cell {
        SharedMutex mutex;
        std::size_t length = 0;
    };
    SharedRegion region_;
    Cell* cell_;
    char* bytes_;
    std::size_t capacity_;
};

// A bounded first-in first-out queue of byte buffers, each with a small fixed description, shared
// by one producer and one consumer in different processes. The producer first claims room (which
// may wait), then puts; the consumer takes with or without a time limit.
template <class Meta>
class SharedBufferQueue {
    static_assert(std::is_trivially_copyable_v<Meta>);

public:
    struct Item {
        Meta meta;
        std::vector<std::uint8_t> bytes;
    };

    SharedBufferQueue(std::size_t capacity, std::size_t slot_bytes)
        : capacity_(capacity), slot_bytes_(slot_bytes),
          region_(sizeof(Header) + capacity * (sizeof(Slot) + slot_bytes))
    {
        header_ = static_cast<Header*>(region_.data());
        slots_ = reinterpret_cast<Slot*>(static_cast<char*>(region_.data()) + sizeof(Header));
        data_ = reinterpret_cast<std::uint8_t*>(slots_ + capacity);
        new (header_) Header(static_cast<unsigned>(capacity));
    }
    ~SharedBufferQueue() { header_->~Header(); }
    SharedBufferQueue(const SharedBufferQueue&) = delete;
    SharedBufferQueue& operator=(const SharedBufferQueue&) = delete;

    std::size_t capacity() const { return capacity_; }
    std::size_t slot_bytes() const { return slot_bytes_; }

    // Producer: waits until there is room and claims it for the next put.
    void claim_room() { header_->room.wait(); }
    // Producer, after claim_room: stores a buffer (cut to slot_bytes) and hands it over.
    void put_claimed(const Meta& meta, std::span<const std::uint8_t> bytes)
    {
        const std::size_t n = bytes.size() < slot_bytes_ ? bytes.size() : slot_bytes_;
        {
            std::lock_guard lock(header_->mutex);
            const std::size_t slot = (header_->head + header_->count) % capacity_;
            slots_[slot].meta = meta;
            slots_[slot].bytes = n;
            if (n)
                std::memcpy(data_ + slot * slot_bytes_, bytes.data(), n);
            ++header_->count;
        }
        header_->items.post();
    }

    // Consumer: the oldest buffer, waiting at most `timeout` for one.
    std::optional<Item> get(std::chrono::nanoseconds timeout)
    {
        if (!header_->items.wait_for(timeout))
            return std::nullopt;
        return take_claimed();
    }
    std::optional<Item> get_nowait()
    {
        if (!header_->items.try_wait())
            return std::nullopt;
        return take_claimed();
    }

    std::size_t size() const
    {
        std::lock_guard lock(header_->mutex);
        return header_->count;
    }

    // Empties the queue and renews its primitives. Only while no producer runs: a producer killed
    // between claiming and putting took room with it, and this gives it back.
    void reinitialize()
    {
        header_->~Header();
        new (header_) Header(static_cast<unsigned>(capacity_));
    }

private:
    struct Header {
        explicit Header(unsigned capacity) : room(capacity), items(0) {}
        SharedMutex mutex;
        SharedSemaphore room;
        SharedSemaphore items;
        std::size_t head = 0;
        std::size_t count = 0;
    };
    struct Slot {
        Meta meta;
        std::size_t bytes;
    };

    Item take_claimed()
    {
        Item item;
        {
            std::lock_guard lock(header_->mutex);
            const std::size_t slot = header_->head;
            item.meta = slots_[slot].meta;
            const std::uint8_t* src = data_ + slot * slot_bytes_;
            item.bytes.assign(src, src + slots_[slot].bytes);
            header_->head = (header_->head + 1) % capacity_;
            --header_->count;
        }
        header_->room.post();
        return item;
    }

    std::size_t capacity_;
    std::size_t slot_bytes_;
    SharedRegion region_;
    Header* header_;
    Slot* slots_;
    std::uint8_t* data_;
};

} // namespace plat
