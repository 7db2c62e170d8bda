#pragma once
// One steering direction fed by a pair of keys: it builds up while a key is held, decays when
// both are released and snaps through zero when the other key is pressed. Owned by its body,
// updated once per frame.
#include <utility>

class Axis {
public:
    // One frame of input: pos pushes toward +1, neg toward -1; both held changes nothing.
    void update(bool pos = false, bool neg = false);

    // The value as the game reads it, after the dead zone: in [-1, 1].
    double get() const;
    double operator()() const { return get(); }
    friend double abs(const Axis& axis);
    friend double operator*(const Axis& axis, double k) { return axis.get() * k; }

    // The raw value, before the dead zone.
    double value() const { return value_; }
    void set(double v) { value_ = v; }
    double increment() const { return increment_; }
    std::pair<double, double> deadzone() const { return deadzone_; }

    // x clamped into bounds, given in either order.
    static double bound(double x, std::pair<double, double> bounds);
    // 1 for x >= 0, so zero counts as positive.
    static int sign(double x);
    static bool same_sign(double a, double b);

private:
    double value_ = 0.0;
    double increment_ = 0.1;
    // Magnitudes below first read 0; at or above second read as second.
    std::pair<double, double> deadzone_{0.0, 1.0};
};
