#pragma once
// A host on the real clock with real sleeps, for tests whose threads run for real.

#include <chrono>
#include <thread>

#include "present/devices.h"

namespace qm::test {

class RealTimeHost final : public Host {
public:
    std::uint32_t elapsedMs() override {
        return static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
    }
    void sleepMs(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void yieldProcessor() override { std::this_thread::yield(); }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace qm::test
