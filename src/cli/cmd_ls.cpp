// `ls [PATH] [-r] [--scan lost]`: a folder of an XFS volume, or its whole subtree.
#include <fmt/core.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/xfs_command.h"

namespace vellumar::cli {
namespace {

struct LsOptions {
  std::string path = "/";
  bool recursive = false;
  std::string scan;
};

std::string TimeText(uint64_t raw, bool bigTime) { return FormatXfsTime(XfsTimeSeconds(raw, bigTime)); }

// The listed nodes in order: a folder's children, each followed by its subtree when recursive.
std::vector<const XfsNode*> Listing(const XfsNode& start, bool recursive) {
  std::vector<const XfsNode*> out;
  std::vector<const XfsNode*> pending;
  for (auto it = start.children.rbegin(); it != start.children.rend(); ++it) pending.push_back(&*it);
  while (!pending.empty()) {
    const XfsNode* n = pending.back();
    pending.pop_back();
    out.push_back(n);
    if (!recursive) continue;
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) pending.push_back(&*it);
  }
  return out;
}

int RunLs(const CliContext& context, const LsOptions& options) {
  XfsCommand command(context);
  const int status = command.Load(options.scan);
  if (status != 0 && status != kExitStopped) return status;

  const XfsNode* start = FindXfsPath(command.tree.volume->rootNode, options.path);
  if (!start) {
    PrintFailure("no such path on the volume: " + options.path);
    return kExitFailed;
  }
  // A file lists itself.
  std::vector<const XfsNode*> nodes = start->IsFolder() || start->parent == nullptr
                                          ? Listing(*start, options.recursive)
                                          : std::vector<const XfsNode*>{start};
  if (context.json) {
    // Streamed entry by entry: a listing of millions of nodes never exists as one document.
    std::string head = JsonText(Json{{"volume", command.ref->Name()}, {"entries", Json::array()}});
    head.resize(head.size() - 2);  // without the closing "]}"
    std::fputs(head.c_str(), stdout);
    bool first = true;
    for (const XfsNode* n : nodes) {
      // Member order and texts as the format documents; strings escaped by the JSON library.
      const std::string text = fmt::format(
          "{}{{\"path\":{},\"name\":{},\"type\":\"{}\",\"size\":{},\"number\":{},\"parent\":{},"
          "\"ctime\":\"{}\",\"mtime\":\"{}\",\"atime\":\"{}\"}}",
          first ? "" : ",", JsonText(XfsPathOf(*n)), JsonText(n->DisplayName()), XfsTypeText(*n), n->size, n->inodeNumber,
          n->parent ? n->parent->inodeNumber : 0, TimeText(n->changeTime, n->bigTime),
          TimeText(n->modifyTime, n->bigTime), TimeText(n->accessTime, n->bigTime));
      first = false;
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
    std::fputs("]}\n", stdout);
  } else {
    for (const XfsNode* n : nodes) {
      fmt::print("{:<14} {:>14} {}  {}\n", XfsTypeText(*n), n->size, TimeText(n->modifyTime, n->bigTime),
                 XfsPathOf(*n));
    }
  }
  return status;
}

}  // namespace

void AddLsCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<LsOptions>();
  CLI::App* ls = app.add_subcommand("ls", "List a folder of the volume (default /), -r the whole subtree");
  ls->add_option("PATH", options->path, "A path inside the volume, / separated")->type_name("PATH");
  ls->add_flag("-r,--recursive", options->recursive, "List the whole subtree");
  ls->add_option("--scan", options->scan, "Build the tree by a scan instead of the open (XFS: lost)")
      ->type_name("KIND");
  ls->callback([&context, options] { context.action = [&context, options] { return RunLs(context, *options); }; });
}

}  // namespace vellumar::cli
