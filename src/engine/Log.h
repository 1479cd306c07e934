// cocos2d::log, the engine-side logging call; shares the platform's sink.
#pragma once

namespace cocos2d {
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
}
