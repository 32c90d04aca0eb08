// The command line speaks its locale's language: under an English locale no Chinese text in
// any line it prints (results, engine messages, progress, errors), under a Chinese locale the
// system's own Chinese texts; --json output is the same in every language. Names read from
// the volumes are data and stay as they are.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_run.h"
#include "cli/xfs_fixture.h"
#include "support/small_tmpfs.h"

namespace vellumar::test {
namespace {

constexpr const char* kEnglish = "en_US.UTF-8";
constexpr const char* kChinese = "zh_CN.UTF-8";

std::string Quoted(const std::string& arg) {
  std::string out = "'";
  for (const char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// vellumar under the locale (LANG set, LC_ALL and LC_MESSAGES unset); on a pseudo-terminal
// (through script(1)) when terminal, so that the progress bar draws.
ToolResult RunIn(const std::string& locale, const std::vector<std::string>& args, bool terminal = false) {
  std::vector<std::string> argv{"env", "-u", "LC_ALL", "-u", "LC_MESSAGES", "LANG=" + locale};
  if (terminal) {
    std::string command = Quoted(VELLUMAR_CLI);
    for (const std::string& a : args) command += " " + Quoted(a);
    argv.insert(argv.end(), {"script", "-qec", command, "/dev/null"});
  } else {
    argv.push_back(VELLUMAR_CLI);
    argv.insert(argv.end(), args.begin(), args.end());
  }
  return RunTool(argv);
}

// True when text holds a CJK ideograph or CJK punctuation (full-width forms included).
bool HasCjk(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    uint32_t cp = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if ((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF))
      return true;
    i += length;
  }
  return false;
}

// Every name of the trees that the `ls ... -r --json` runs list.
std::set<std::string> NamesListed(const std::vector<std::vector<std::string>>& listings) {
  std::set<std::string> names;
  for (const auto& args : listings) {
    const nlohmann::json listing = nlohmann::json::parse(RunIn(kChinese, args).out, nullptr, false);
    EXPECT_TRUE(listing.is_object()) << args.back();
    if (!listing.is_object()) continue;
    for (const auto& entry : listing["entries"]) names.insert(entry["name"].get<std::string>());
  }
  return names;
}

std::string WithoutNames(std::string text, const std::set<std::string>& names) {
  for (const std::string& name : names) {
    if (!HasCjk(name)) continue;
    for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.erase(at, name.size());
  }
  return text;
}

TEST(LocaleCli, EnglishLocaleHasNoChineseTextChineseLocaleKeepsTodaysTexts) {
  TempDir dir;
  const std::string sample = SampleImage("sample.img");
  const std::string nosb = xfs::Image("live-v5-nosb");
  const std::vector<std::string> fat{"-i", sample, "--vol", "Partition0"};
  const std::vector<std::string> ntfs{"-i", sample, "--vol", "Partition1"};
  const std::vector<std::string> xfs{"-i", sample, "--vol", "Partition2"};
  const std::vector<std::string> damaged{"-i", nosb};
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  SmallTmpfs tiny(dir.path() / "tiny", "1m");

  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool terminal;
    int status;
    std::string chinese;  // a text of today that the Chinese run prints (empty: none to look for)
    std::string english;  // its English counterpart
  };
  std::vector<Case> cases = {
      {"disks", {"-i", sample, "disks"}, false, 0, "", ""},
      {"ls FAT", with(fat, {"ls", "/", "-r"}), false, 0, "", ""},
      {"ls XFS", with(xfs, {"ls", "/", "-r"}), false, 0, "", ""},
      {"ls NTFS mft scan, progress", with(ntfs, {"ls", "/", "--scan", "mft"}), true, 0, "扇区被扫描", "sectors scanned"},
      {"ls FAT deleted scan, progress", with(fat, {"ls", "/", "--scan", "deleted"}), true, 0, "项被找到", "items found"},
      {"stats", with(xfs, {"stats"}), false, 0, "文件统计： 3.3MB在4个文件夹中包含 7个文件",
       "Statistics: 3.3MB in 4 folders holding 7 files"},
      {"stats, superblock notice", with(damaged, {"stats"}), false, 0, "超级块信息获取开错误,搜索超级块。",
       "searching for a superblock copy"},
      {"recover", with(xfs, {"recover", "/", "-o", dir.File("out-%s")}), false, 0, "", ""},
      {"error: no image", {"-i", dir.File("missing.img"), "disks"}, false, 1, "文件打开失败：", "Cannot open the file: "},
      {"error: no such path", with(xfs, {"stats", "/no/such"}), false, 1, "", ""},
      {"error: region past the disk", {"-i", sample, "--region", "1:999999999", "disks"}, false, 2, "数值填写过大，请改写！",
       "The value is too large"},
      {"error: recover of no such path", with(xfs, {"recover", "/no/such", "-o", dir.File("none")}), false, 1, "", ""},
  };
  if (tiny.mounted()) {
    cases.push_back({"room test", with(xfs, {"recover", "/", "-o", (dir.path() / "tiny/out-%s").string()}), false, 1,
                     "即将保存 3.3 MB,磁盘空间不够！", "About to save 3.3 MB"});
  }
  const std::vector<std::string> tree{"ls", "/", "-r", "--json"};
  const std::set<std::string> names = NamesListed(
      {with(fat, tree), with(ntfs, tree), with(xfs, tree), with(damaged, tree),
       with(ntfs, {"ls", "/", "-r", "--scan", "mft", "--json"}), with(fat, {"ls", "/", "-r", "--scan", "deleted", "--json"})});

  for (const Case& c : cases) {
    for (const char* locale : {kEnglish, kChinese}) {
      std::vector<std::string> args = c.args;
      for (std::string& a : args)
        if (const auto at = a.find("%s"); at != std::string::npos) a.replace(at, 2, locale);
      const ToolResult r = RunIn(locale, args, c.terminal);
      const std::string shown = r.out + r.err;
      EXPECT_EQ(r.status, c.status) << c.what << " " << locale << "\n" << shown;
      const std::string& expected = locale == kEnglish ? c.english : c.chinese;
      if (!expected.empty()) {
        EXPECT_NE(shown.find(expected), std::string::npos) << c.what << " " << locale << "\n" << shown;
      }
      if (locale == kEnglish) {
        EXPECT_FALSE(HasCjk(WithoutNames(shown, names))) << c.what << "\n" << shown;
      }
    }
  }
}

TEST(LocaleCli, JsonIsTheSameInEveryLanguage) {
  const std::string sample = SampleImage("sample.img");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-i", sample, "disks", "--json"},
        std::vector<std::string>{"-i", sample, "--vol", "Partition2", "stats", "--json"},
        std::vector<std::string>{"-i", sample, "--vol", "Partition1", "ls", "/", "-r", "--json"}}) {
    const ToolResult english = RunIn(kEnglish, args);
    const ToolResult chinese = RunIn(kChinese, args);
    EXPECT_EQ(english.status, 0) << english.err;
    EXPECT_EQ(english.out, chinese.out) << args.back();
  }
}

// The locale names as the command line reads them: only an English locale is English; C and
// POSIX keep the system's own texts, as does every locale without a catalogue.
TEST(LocaleCli, TheFirstSetOfLcAllLcMessagesAndLangChooses) {
  const std::string missing = "/nonexistent/x.img";
  struct Case {
    std::vector<std::string> env;
    bool english;
  };
  const Case cases[] = {
      {{"LANG=en_US.UTF-8"}, true},
      {{"LANG=en"}, true},
      {{"LANG=C.UTF-8"}, false},
      {{"LANG=POSIX"}, false},
      {{"LANG=de_DE.UTF-8"}, false},
      {{"LANG=zh_CN.UTF-8", "LC_MESSAGES=en_GB.UTF-8"}, true},
      {{"LANG=en_US.UTF-8", "LC_MESSAGES=zh_CN.UTF-8"}, false},
      {{"LANG=zh_CN.UTF-8", "LC_MESSAGES=zh_CN.UTF-8", "LC_ALL=en_US.UTF-8"}, true},
      {{"LANG=en_US.UTF-8", "LC_ALL="}, true},  // an empty variable counts as unset
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{"env", "-u", "LC_ALL", "-u", "LC_MESSAGES", "-u", "LANG"};
    argv.insert(argv.end(), c.env.begin(), c.env.end());
    argv.insert(argv.end(), {VELLUMAR_CLI, "-i", missing, "disks"});
    const ToolResult r = RunTool(argv);
    EXPECT_EQ(r.err.find("Cannot open the file") != std::string::npos, c.english) << c.env.back() << ": " << r.err;
    EXPECT_EQ(r.err.find("文件打开失败") != std::string::npos, !c.english) << c.env.back() << ": " << r.err;
  }
}

}  // namespace
}  // namespace vellumar::test
