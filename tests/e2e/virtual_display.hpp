#pragma once
// An X server of its own for one game of a test that runs several: Xvfb at a common desktop size,
// without key repeat, on the first free display number. It stops with the object.
#include <sys/types.h>

#include <string>

namespace e2e {

class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N"
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

} // namespace e2e
