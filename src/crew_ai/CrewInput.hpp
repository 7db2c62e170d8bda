#pragma once
// A computer crew as a side's input: in its own characters' turns and respawns it plays them; between
// two crews' turns, with nobody at the keyboard, the crew that has just played ends a wait for rest
// that does not come. It owns its crew.
#include "input/InputSource.hpp"

#include <memory>

class Crew;

class CrewInput final : public InputSource {
public:
    explicit CrewInput(std::unique_ptr<Crew> crew);
    ~CrewInput() override;
    void fill(const FrameContext& frame, SideInput& out) override;
    Crew& crew() { return *crew_; }

private:
    std::unique_ptr<Crew> crew_;
};
