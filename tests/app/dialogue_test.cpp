// The console dialogue, the series files and the result file's name and header, through the
// shipped programs. None of these cases reaches a full-length run of the statistics.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "program_runner.h"
#include "programs.h"

namespace app_test {
namespace {

const std::string kCannotOpen = "Error: unable to open file. Exiting...\n";
const std::string kMismatchXY = "Error: data number mismatch (X and Y). Exiting...\n";
const std::string kMismatchQ = "Error: data number mismatch (Q and X/Y). Exiting...\n";
const std::string kCannotWrite = "Error: unable to open file for writing.\tExiting...\n";

using Files = std::vector<std::pair<std::string, std::string>>;

// The four files of a well-formed start, of count values each.
Files four_files(int count) {
  return {{"x.txt", count_up(count)},
          {"y.txt", count_up(count)},
          {"q.txt", count_up(count)},
          {"u.txt", count_up(count)}};
}

Files with(Files files, const std::string& name, const std::string& text) {
  for (auto& f : files)
    if (f.first == name) {
      f.second = text;
      return files;
    }
  files.emplace_back(name, text);
  return files;
}

struct Failure {
  const char* name;
  int series;  // 0: both programs; 3 or 4: only that one
  Files files;
  std::vector<std::string> dirs;
  std::string input;
  std::vector<int> counts;  // count lines shown; four of them stand for "every file"
  bool next_prompt;         // the prompt after the last count line is shown
  std::string err;
};

std::string expected_out(const Failure& f, int series) {
  std::vector<int> counts = f.counts;
  if (counts.size() > static_cast<std::size_t>(series)) counts.resize(series);
  return dialogue(counts, f.next_prompt);
}

std::vector<Failure> failures() {
  const std::string long_name(128, 'a');
  const std::string name_127(127, 'b');
  const std::string stem_61(61, 'x');
  const std::string stem_62(62, 'y');
  return {
      {"x_500_y_501", 0, with(four_files(500), "y.txt", count_up(501)), {}, "x.txt y.txt",
       {500, 501}, false, kMismatchXY},
      {"y_fewer", 0, with(four_files(20), "y.txt", count_up(19)), {}, "x.txt y.txt",
       {20, 19}, false, kMismatchXY},
      // In nlgc_4vars the Q count is checked before the U prompt.
      {"q_wrong_count", 0, with(four_files(20), "q.txt", count_up(21)), {}, typed_names(4),
       {20, 20, 21}, false, kMismatchQ},
      {"u_wrong_count", 4, with(four_files(20), "u.txt", count_up(19)), {}, typed_names(4),
       {20, 20, 20, 19}, false, kMismatchQ},
      {"missing_x", 0, {}, {}, "none.txt", {}, true, kCannotOpen},
      {"missing_y", 0, four_files(20), {}, "x.txt none.txt", {20}, true,
       kCannotOpen},
      {"missing_u", 4, four_files(20), {}, "x.txt y.txt q.txt none.txt",
       {20, 20, 20}, true, kCannotOpen},
      {"no_input", 0, {}, {}, "", {}, true,
       "Error: end of input before the name of file (X). Exiting...\n"},
      {"input_ends_after_x", 0, four_files(20), {}, "x.txt\n\n  ", {20}, true,
       "Error: end of input before the name of file (Y). Exiting...\n"},
      {"input_ends_before_u", 4, four_files(20), {}, "x.txt y.txt q.txt",
       {20, 20, 20}, true,
       "Error: end of input before the name of file (U). Exiting...\n"},
      {"name_of_128_characters", 0, {}, {}, long_name + "\n", {}, true,
       "Error: name of file (X) longer than 127 characters. Exiting...\n"},
      {"name_of_127_characters_is_tried", 0, {}, {}, name_127 + "\n", {}, true,
       kCannotOpen},
      {"x_too_many_values", 0, with(four_files(20), "x.txt", count_up(15001)), {}, "x.txt",
       {}, true, "Error: more than 15000 values in file x.txt. Exiting...\n"},
      {"y_too_many_values", 0,
       with(with(four_files(20), "x.txt", count_up(15000)), "y.txt", count_up(15001)), {},
       "x.txt y.txt", {15000}, true,
       "Error: more than 15000 values in file y.txt. Exiting...\n"},
      {"x_two_values", 0, with(four_files(20), "x.txt", "1\n2\n"), {}, "x.txt", {2}, false,
       "Error: fewer than 3 values in file x.txt. Exiting...\n"},
      {"x_empty", 0, with(four_files(20), "x.txt", "\n \n"), {}, "x.txt", {0}, false,
       "Error: fewer than 3 values in file x.txt. Exiting...\n"},
      {"y_not_a_number", 0, with(four_files(3), "y.txt", "1 2\n\nabc\n"), {}, "x.txt y.txt",
       {3}, true,
       "Error: value 3 (line 3) of file y.txt is not a number. Exiting...\n"},
      {"y_is_a_directory", 0, four_files(20), {"sub"}, "x.txt sub", {20}, true,
       "Error: unable to read file sub (Is a directory). Exiting...\n"},
      // A byte-order mark is skipped only where it begins the file.
      {"y_byte_order_mark_inside", 0, with(four_files(3), "y.txt", "1 2\n\xEF\xBB\xBF" "3\n"),
       {}, "x.txt y.txt", {3}, true,
       "Error: value 3 (line 2) of file y.txt is not a number. Exiting...\n"},
      {"x_byte_order_mark_alone", 0, with(four_files(3), "x.txt", "\xEF\xBB\xBF\n"), {},
       "x.txt", {0}, false, "Error: fewer than 3 values in file x.txt. Exiting...\n"},
      // The stems x and y together take 61 + 62 = 123 > 122 characters.
      {"stems_too_long", 0,
       {{stem_61 + ".txt", count_up(20)}, {stem_62 + ".txt", count_up(20)},
        {"q.txt", count_up(20)}, {"u.txt", count_up(20)}},
       {}, stem_61 + ".txt " + stem_62 + ".txt q.txt u.txt", {20, 20, 20, 20}, false,
       "Error: names of files (X) and (Y) too long for the result file name (stems over 122 "
       "characters together). Exiting...\n"},
      // Refused before any run, as opening it for writing was.
      {"result_is_a_directory", 0, four_files(20), {"x_y.out"}, typed_names(4),
       {20, 20, 20, 20}, false, kCannotWrite},
  };
}

TEST(Dialogue, EveryFailureEndsWithItsMessageStatusOneAndNoResultFile) {
  for (const ProgramUnderTest& program : {kNlgc, kNlgc4vars}) {
    for (const Failure& f : failures()) {
      if (f.series != 0 && f.series != program.series) continue;
      SCOPED_TRACE(std::string(program.name) + " " + f.name);
      Workdir dir;
      for (const auto& d : f.dirs) dir.make_directory(d);
      for (const auto& [name, text] : f.files) dir.write(name, text);
      const auto before = dir.listing();

      const Outcome r = dir.run(program.path, f.input);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, expected_out(f, program.series));
      EXPECT_EQ(r.err, f.err);
      EXPECT_EQ(dir.listing(), before);
    }
  }
}

// A token is one run of non-blank characters and must be a number in the "%lf" syntax as a
// whole; the message gives the value's position in the file.
TEST(Dialogue, TokensThatAreNoNumbersAreRefusedWithTheirPosition) {
  for (const char* token : {"abc", "1.5x", "--3", "1,5", "0x", "e5", ".", "+", "1e", "nan(",
                            "1.0.0", "5%", "0x1p", "infinit", "\x01"}) {
    SCOPED_TRACE(token);
    Workdir dir;
    dir.write("x.txt", std::string("1 2\n\n3\t4 ") + token + " 6\n7\n");
    const Outcome r = dir.run(kNlgc.path, "x.txt y.txt q.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, dialogue({}, true));
    EXPECT_EQ(r.err, "Error: value 5 (line 3) of file x.txt is not a number. Exiting...\n");
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"x.txt"});
  }
}

// A full disk, here a file size limit of 0 bytes: the first write of the report fails, so the
// program must not end as if the report had been written, and an older result stays.
TEST(Dialogue, AResultFileThatCannotBeWrittenIsAnErrorAndIsRemoved) {
  for (const ProgramUnderTest& program : {kNlgc, kNlgc4vars}) {
    SCOPED_TRACE(program.name);
    Workdir dir;
    for (const auto& [name, text] : four_files(20)) dir.write(name, text);
    dir.write("x_y.out", "older result\n");
    const auto before = dir.listing();
    Launch full_disk;
    full_disk.file_size_limit = 0;
    const Outcome r = dir.start(program.path, typed_names(4), full_disk).wait();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, dialogue(std::vector<int>(program.series, 20)));
    EXPECT_EQ(r.err, "Error: unable to write file x_y.out. Exiting...\n");
    EXPECT_EQ(dir.listing(), before);
    EXPECT_EQ(dir.read("x_y.out"), "older result\n");
  }
}

// The start of a good run: the whole dialogue on standard output, the bandwidth line first
// on standard error, the five header lines first in the result file. Names may come one per
// line or several on a line; command-line arguments change nothing.
TEST(Dialogue, GoodStartShowsDialogueAndHeader) {
  struct Case {
    const ProgramUnderTest& program;
    const char* input;
    const char* epsilon;
  };
  for (const Case& c : {Case{kNlgc, "gdp.txt m2.txt\nrate.txt\n", "epsilon=0.851889\n"},
                        Case{kNlgc4vars, "gdp.txt\nm2.txt rate.txt vol.txt", 
                             "epsilon=0.922541\n"}}) {
    SCOPED_TRACE(c.program.name);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--help", "x.txt", "-v"}}) {
      Workdir dir;
      for (const char* name : {"gdp.txt", "m2.txt", "rate.txt", "vol.txt"})
        dir.write(name, count_up(500));
      const Outcome r = dir.run(c.program.path, c.input, args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, dialogue(std::vector<int>(c.program.series, 500)));
      EXPECT_EQ(r.err.substr(0, std::string(c.epsilon).size()), c.epsilon);
      const std::string header = std::string("file 1: gdp\nfile 2: m2\nseries length: 500\n") +
                                 c.epsilon + c.epsilon;
      const std::string file = dir.read("gdp_m2.out").value_or("");
      EXPECT_EQ(file.substr(0, header.size()), header);
    }
  }
}

// The result name is the X stem, '_', the Y stem and ".out"; a stem is the base name up to
// its first '.', so a path before it (./, ../, a folder with a '.') neither empties it nor
// counts towards its length.
TEST(Dialogue, ResultNameAndHeaderShowTheStems) {
  struct Case {
    std::string x, y;
    std::string result;
    std::string stems;  // the first two header lines
  };
  const std::string x_61(61, 'x'), y_61(61, 'y');
  const std::vector<Case> cases = {
      {"gdp.txt", "m2.txt", "gdp_m2.out", "file 1: gdp\nfile 2: m2\n"},
      {"gdp.final.txt", "m2", "gdp_m2.out", "file 1: gdp\nfile 2: m2\n"},
      {"x", "y.dat", "x_y.out", "file 1: x\nfile 2: y\n"},
      {".hidden.txt", "y.txt", "_y.out", "file 1: \nfile 2: y\n"},
      {"x.txt", "dir/y.txt", "x_y.out", "file 1: x\nfile 2: y\n"},
      // these once gave _.out with empty names, and sub/_sub/.out
      {"./gdp.txt", "./m2.txt", "gdp_m2.out", "file 1: gdp\nfile 2: m2\n"},
      {"sub/../x.txt", "dir.d/y.v2.txt", "x_y.out", "file 1: x\nfile 2: y\n"},
      {x_61 + ".txt", y_61 + ".txt", x_61 + "_" + y_61 + ".out",
       "file 1: " + x_61 + "\nfile 2: " + y_61 + "\n"},
      {"data/" + x_61 + ".txt", "./" + y_61 + ".txt", x_61 + "_" + y_61 + ".out",
       "file 1: " + x_61 + "\nfile 2: " + y_61 + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x + " " + c.y);
    Workdir dir;
    dir.write(c.x, count_up(10));
    dir.write(c.y, count_up(10));
    dir.write("q.txt", count_up(10));
    const Outcome r = dir.run(kNlgc.path, c.x + " " + c.y + " q.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string file = dir.read(c.result).value_or("");
    EXPECT_EQ(file.substr(0, c.stems.size()), c.stems);
    std::vector<std::string> results;
    for (const std::string& name : dir.listing())
      if (name.ends_with(".out")) results.push_back(name);
    EXPECT_EQ(results, std::vector<std::string>{c.result});
  }
}

TEST(Dialogue, AnExistingResultFileIsReplaced) {
  Workdir dir;
  for (const auto& [name, text] : four_files(10)) dir.write(name, text);
  dir.write("x_y.out", std::string(100000, '#'));
  const Outcome r = dir.run(kNlgc.path, typed_names(3));
  EXPECT_EQ(r.status, 0);
  const std::string file = dir.read("x_y.out").value_or("");
  EXPECT_EQ(file.rfind("file 1: x\n", 0), 0u);
  EXPECT_EQ(file.find('#'), std::string::npos);
}

// Three values give runs of two observations, the fewest accepted.
TEST(Dialogue, ThreeValuesAreEnough) {
  for (const ProgramUnderTest& program : {kNlgc, kNlgc4vars}) {
    SCOPED_TRACE(program.name);
    Workdir dir;
    for (const auto& [name, text] : four_files(3)) dir.write(name, "3 1\n2\n");
    const Outcome r = dir.run(program.path, typed_names(4));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, dialogue(std::vector<int>(program.series, 3)));
    EXPECT_TRUE(dir.exists("x_y.out"));
  }
}

}  // namespace
}  // namespace app_test
