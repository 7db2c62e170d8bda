#pragma once
// Collects what the program logs while a test runs.
#include "platform/Log.hpp"

#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

// Everything the program logs while it lives, one message per line.
class LogCapture {
public:
    LogCapture()
    {
        sink_ = std::make_shared<spdlog::sinks::ostream_sink_mt>(text_);
        sink_->set_pattern("%v");
        plat::log().sinks().push_back(sink_);
    }
    ~LogCapture()
    {
        auto& sinks = plat::log().sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::istringstream in(text_.str());
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

private:
    std::ostringstream text_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

} // namespace test_support
