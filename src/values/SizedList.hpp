#pragma once
// A list that keeps only its most recent entries, oldest first, such as the turn rotation.
// Its capacity is the number of entries it was built with and never changes.
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

template <class T>
class SizedList {
public:
    SizedList() = default;
    SizedList(std::initializer_list<T> items) : items_(items), capacity_(items.size()) {}
    explicit SizedList(std::vector<T> items)
        : items_(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())),
          capacity_(items_.size())
    {
    }

    // Appends, then drops from the front down to the capacity.
    SizedList& operator+=(T item)
    {
        items_.push_back(std::move(item));
        while (items_.size() > capacity_)
            items_.pop_front();
        return *this;
    }

    // Negative positions count from the end: [-1] is the newest. Out of range throws std::out_of_range.
    T& operator[](std::ptrdiff_t i) { return items_[slot(i)]; }
    const T& operator[](std::ptrdiff_t i) const { return items_[slot(i)]; }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // The capacity; the list is always full, so it is also the number of entries.
    std::size_t size() const { return capacity_; }

private:
    std::size_t slot(std::ptrdiff_t i) const
    {
        const auto count = static_cast<std::ptrdiff_t>(items_.size());
        const std::ptrdiff_t at = i < 0 ? i + count : i;
        if (at < 0 || at >= count)
            throw std::out_of_range("SizedList position out of range");
        return static_cast<std::size_t>(at);
    }

    std::deque<T> items_;
    std::size_t capacity_ = 0;
};
