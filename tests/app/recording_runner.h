// What the recording stand-in runner writes and hands back, shared with the tests that check it.
#pragma once

namespace nlgc_app {

// Series of fewer values are written to the log value by value.
inline constexpr int kLoggedValues = 1000;

}  // namespace nlgc_app
