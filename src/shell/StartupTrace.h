// A trace of start-up and lifecycle steps. Silent unless an observer is set; the host prints it
// with --trace and tests read the order of steps from it.
#pragma once

#include <functional>
#include <string>

void startupTrace(const std::string& step);
void setStartupTraceObserver(std::function<void(const std::string&)> observer);
