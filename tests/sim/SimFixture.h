// A simulator started for each test on free ports, and a real HTTP client for its sites.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "sim/Simulator.h"

namespace simtest {

// Gives each test a running simulator and one-line GET and POST calls, where every call builds a
// client from the current address and so still reaches the right simulator after startSim has
// replaced it.
class SimTest : public ::testing::Test {
 protected:
  void SetUp() override { startSim({}); }
  void TearDown() override { sim_->stop(); }

  void startSim(sim::Options options) {
    // The old simulator is stopped before its replacement starts, so addresses read from it
    // earlier no longer apply.
    if (sim_) sim_->stop();
    sim_ = std::make_unique<sim::Simulator>(std::move(options));
    ASSERT_TRUE(sim_->start()) << sim_->error();
  }
  std::unique_ptr<httplib::Client> client(sim::Site site) {
    auto c = std::make_unique<httplib::Client>(sim_->baseURL(site));
    c->set_read_timeout(60, 0);
    c->set_connection_timeout(30, 0);
    return c;
  }
  httplib::Result get(sim::Site site, const std::string& target) {
    return client(site)->Get(target.c_str());
  }
  httplib::Result post(sim::Site site, const std::string& target, const std::string& body,
                       const char* type = "application/x-www-form-urlencoded") {
    return client(site)->Post(target.c_str(), body, type);
  }

  std::unique_ptr<sim::Simulator> sim_;
};

}  // namespace simtest
