#pragma once
// A ring of names with a current position, such as the team chosen on a set-up plate.
// Stepping wraps around both ways, so the position is always one of the names.
#include <ostream>
#include <string>
#include <vector>

class Cycle {
public:
    // Refuses an empty ring (std::invalid_argument): there would be nothing to wrap onto.
    // A start index outside the ring wraps like any step.
    explicit Cycle(std::vector<std::string> names, int index = 0);

    const std::string& name() const { return names_[static_cast<std::size_t>(index_)]; }
    int index() const { return index_; }
    const std::vector<std::string>& names() const { return names_; }
    explicit operator std::string() const { return name(); }
    explicit operator int() const { return index_; }

    Cycle& operator+=(int n);
    Cycle& operator-=(int n);

    friend std::ostream& operator<<(std::ostream& out, const Cycle& c) { return out << c.name(); }

private:
    void move_to(long long position);

    std::vector<std::string> names_;
    int index_ = 0;
};
