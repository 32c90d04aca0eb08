// `ls -r --format bodyfile`: The Sleuth Kit's body format, one line per entry of the tree (the
// one a scan builds too, deleted entries marked), which mactime reads into a timeline.
#include "cli/bodyfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "cli/xfs_fixture.h"

namespace vellumar::test::xfs {
namespace {

using cli::BodyfileEntry;
using cli::BodyfileLine;
using cli::BodyfileModeText;

// Empty columns in the middle are kept, but an empty last one would be lost, as getline yields
// nothing after a final bar.
std::vector<std::string> Columns(const std::string& line) {
  std::vector<std::string> columns;
  std::stringstream in(line);
  for (std::string c; std::getline(in, c, '|');) columns.push_back(c);
  return columns;
}

TEST(Bodyfile, ModeTextsAsFlsWritesThem) {
  struct Case {
    uint16_t mode;
    bool folder;
    const char* text;
  };
  // The folder flag matters where the mode has no type bits: mode 0 gives d/d or r/r by the flag
  // alone. A set-id bit shows as s over an execute bit and as S without one, so 04755 gives rws
  // and 02640 gives r-S.
  for (const Case& c :
       {Case{0100644, false, "r/rrw-r--r--"}, Case{040755, true, "d/drwxr-xr-x"}, Case{0120777, false, "l/lrwxrwxrwx"},
        Case{0104755, false, "r/rrwsr-xr-x"}, Case{0102640, false, "r/rrw-r-S---"}, Case{041777, true, "d/drwxrwxrwt"},
        Case{020620, false, "c/crw--w----"}, Case{010644, false, "p/prw-r--r--"}, Case{0, true, "d/d---------"},
        Case{0, false, "r/r---------"}})
    EXPECT_EQ(BodyfileModeText(c.mode, c.folder), c.text) << std::oct << c.mode;
}

TEST(Bodyfile, ElevenColumnsWhateverTheName) {
  BodyfileEntry e;
  // The bar would add a column and the newline would split the line, so both are written as hex
  // escapes, and so is the backslash that introduces them. The differing times 1, 2 and 3 pin the
  // column order.
  e.path = "/a|b\nc\\d";
  e.inode = 131;
  e.mode = 0100600;
  e.deleted = true;
  e.size = 42;
  e.atime = 1, e.mtime = 2, e.ctime = 3;
  EXPECT_EQ(BodyfileLine(e), "0|/a\\x7cb\\x0ac\\x5cd (deleted)|131|r/rrw-------|0|0|42|1|2|3|0\n");
}

// Every entry of the tree once, with the number, size and deletion the listing gives, and
// mactime takes the file.
TEST(Bodyfile, OneLinePerEntryThatMactimeReads) {
  XFS_REQUIRE_COMMAND("ls");
  if (!HaveTool("mactime")) GTEST_SKIP() << "mactime (sleuthkit) not installed";
  struct Run {
    const char* fixture;
    std::vector<std::string> args;
  };
  for (const Run& run : {Run{"proto-v5", {"/", "-r"}}, Run{"live-v5", {"/", "-r", "--scan", "lost"}}}) {
    const std::string image = Image(run.fixture);
    std::vector<std::string> command{"ls"};
    command.insert(command.end(), run.args.begin(), run.args.end());
    // Both runs share the same arguments apart from the output format, so line i of the body file
    // can be compared with entry i of the JSON.
    std::vector<std::string> json{"--json"};
    json.insert(json.end(), command.begin(), command.end());
    const ToolResult listed = Vellumar(image, {}, json);
    ASSERT_EQ(listed.status, 0) << listed.err;
    const nlohmann::json entries = nlohmann::json::parse(listed.out, nullptr, false)["entries"];
    command.insert(command.end(), {"--format", "bodyfile"});
    const ToolResult body = Vellumar(image, {}, command);
    ASSERT_EQ(body.status, 0) << body.err;

    std::vector<std::string> lines;
    std::stringstream in(body.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Fatal on purpose: the loop below indexes entries by line number.
    ASSERT_EQ(lines.size(), entries.size()) << run.fixture;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::vector<std::string> c = Columns(lines[i]);
      ASSERT_EQ(c.size(), 11u) << lines[i];
      const nlohmann::json& e = entries[i];
      const bool isDeleted = e["type"].get<std::string>().starts_with("deleted");
      // The JSON path is compared as it stands, which needs fixture names without characters that
      // the body format escapes.
      EXPECT_EQ(c[1], e["path"].get<std::string>() + (isDeleted ? " (deleted)" : "")) << lines[i];
      EXPECT_EQ(c[2], std::to_string(e["number"].get<unsigned long long>())) << lines[i];
      EXPECT_EQ(c[6], std::to_string(e["size"].get<unsigned long long>())) << lines[i];
      EXPECT_EQ(c[3][0] == 'd', e["type"] == "folder" || e["type"] == "deleted-folder") << lines[i];
    }

    TempDir dir;
    const std::string file = dir.File("body");
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before mactime opens it.
    std::ofstream(file, std::ios::binary) << body.out;
    const ToolResult timeline = RunTool({"mactime", "-b", file, "-d", "-y"});
    ASSERT_EQ(timeline.status, 0) << timeline.err;
    // Every path on some line of the timeline (mactime merges an entry's equal times): the
    // name is what follows the seventh comma, quoted.
    std::set<std::string> named;
    std::stringstream t(timeline.out);
    for (std::string line; std::getline(t, line);) {
      std::size_t at = 0;
      // The first search starts at 0 and each later one just past the comma found before. The loop
      // must stop at npos, since adding 1 would wrap to 0 and start the line over.
      for (int comma = 0; comma < 7 && at != std::string::npos; ++comma) at = line.find(',', at + (comma > 0));
      // Skips the comma and the opening quote and drops the closing one. With a,b,c,d,e,f,g,"/x"
      // the seventh comma is at 13 and the size is 18, so two characters from 15 give /x. The size
      // check keeps the unsigned length from wrapping.
      if (at != std::string::npos && line.size() >= at + 3) named.insert(line.substr(at + 2, line.size() - at - 3));
    }
    // The lookup uses the name column as the body file has it, deletion mark included.
    for (const std::string& line : lines) EXPECT_TRUE(named.contains(Columns(line)[1])) << line;
  }
}

}  // namespace
}  // namespace vellumar::test::xfs
