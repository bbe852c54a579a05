// The programs under test and the text of their dialogue.
#pragma once

#include <string>
#include <vector>

namespace app_test {

struct ProgramUnderTest {
  const char* name;
  std::string path;
  int series;  // 3: X, Y, Q; 4: also U
};

inline const ProgramUnderTest kNlgc{"nlgc", NLGC_BIN, 3};
inline const ProgramUnderTest kNlgc4vars{"nlgc_4vars", NLGC_4VARS_BIN, 4};
inline const ProgramUnderTest kNlgcRecording{"nlgc", NLGC_RECORDING_BIN, 3};
inline const ProgramUnderTest kNlgc4varsRecording{"nlgc_4vars", NLGC_4VARS_RECORDING_BIN, 4};

inline const char* const kLabels[] = {"X", "Y", "Q", "U"};

// Standard output of a dialogue: a prompt and a count line for every count given, then, if
// asked, the prompt of the next series (whose name or file then failed).
inline std::string dialogue(const std::vector<int>& counts, bool next_prompt = false) {
  std::string text;
  std::size_t s = 0;
  for (; s < counts.size(); ++s)
    text += std::string("Input file (") + kLabels[s] + "): " + std::to_string(counts[s]) +
            " data read\n";
  if (next_prompt) text += std::string("Input file (") + kLabels[s] + "): ";
  return text;
}

// The values 1 .. count, one per line.
inline std::string count_up(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + "\n";
  return text;
}

// Typed names x.txt y.txt q.txt [u.txt], one per line.
inline std::string typed_names(int series) {
  const char* names[] = {"x.txt\n", "y.txt\n", "q.txt\n", "u.txt\n"};
  std::string text;
  for (int s = 0; s < series; ++s) text += names[s];
  return text;
}

}  // namespace app_test
