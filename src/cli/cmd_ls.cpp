// `ls [PATH] [-r] [--scan KIND] [--format text|bodyfile]`: a folder of a volume, or its whole
// subtree.
#include <fmt/core.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/bodyfile.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/volume_command.h"

namespace vellumar::cli {
namespace {

struct LsOptions {
  std::string path = "/";
  bool recursive = false;
  std::string scan;
  std::string format = "text";
};

struct ListedNode {
  const FsNode* node;
  std::string path;
};

// Hands each listed node with its path to show, in order: a folder's children, each followed
// by its subtree when recursive. The paths are built as the walk descends (one pass per
// folder), and only the pending siblings are held: a listing of millions of nodes never
// exists at once.
template <typename Show>
void ForEachListed(const FsNode& start, bool recursive, Show show) {
  std::vector<ListedNode> pending;
  auto push = [&](const FsNode& folder, const std::string& folderPath) {
    const std::vector<std::string> names = ListedNames(folder);
    const std::string prefix = folderPath == "/" ? "" : folderPath;
    std::size_t i = names.size();
    for (auto it = folder.children.rbegin(); it != folder.children.rend(); ++it) {
      pending.push_back({&*it, prefix + "/" + names[--i]});
    }
  };
  push(start, NodePathOf(start));
  while (!pending.empty()) {
    ListedNode n = std::move(pending.back());
    pending.pop_back();
    show(n);
    if (recursive) push(*n.node, n.path);
  }
}

int RunLs(const CliContext& context, const LsOptions& options) {
  VolumeCommand command(context);
  const int status = command.Load(options.scan);
  if (status != 0 && status != kExitStopped) return status;

  const FsNode* start = FindNodePath(command.tree.engine->Root(), options.path);
  if (!start) {
    PrintFailure("no such path on the volume: " + options.path);
    return kExitFailed;
  }
  // A file lists itself.
  auto forEach = [&](auto show) {
    if (start->IsFolder() || start->parent == nullptr) {
      ForEachListed(*start, options.recursive, show);
    } else {
      show(ListedNode{start, NodePathOf(*start)});
    }
  };
  if (options.format == "bodyfile") {
    forEach([](const ListedNode& listed) {
      const FsNode* n = listed.node;
      const uint8_t type = n->NodeType();
      const std::string line = BodyfileLine({NodePathOf(*n), n->number, n->mode, n->IsFolder(),
                                             type == node_type::kDeletedFile || type == node_type::kDeletedFolder,
                                             n->size, n->accessTime, n->modifyTime, n->changeTime, 0});
      std::fwrite(line.data(), 1, line.size(), stdout);
    });
  } else if (context.json) {
    // Streamed entry by entry: a listing of millions of nodes never exists as one document.
    std::string head = JsonText(Json{{"volume", command.ref->Name()}, {"entries", Json::array()}});
    head.resize(head.size() - 2);  // without the closing "]}"
    std::fputs(head.c_str(), stdout);
    bool first = true;
    forEach([&first](const ListedNode& listed) {
      const FsNode* n = listed.node;
      // Member order and texts as the format documents; strings escaped by the JSON library.
      const std::string text = fmt::format(
          "{}{{\"path\":{},\"name\":{},\"type\":\"{}\",\"size\":{},\"number\":{},\"parent\":{},"
          "\"ctime\":\"{}\",\"mtime\":\"{}\",\"atime\":\"{}\"{}}}",
          first ? "" : ",", JsonText(listed.path), JsonText(DisplayName(*n)), NodeTypeText(*n), n->size, n->number,
          n->parent ? n->parent->number : 0, FormatNodeTime(n->changeTime), FormatNodeTime(n->modifyTime),
          FormatNodeTime(n->accessTime), n->sizeEstimated ? ",\"sizeEstimated\":true" : "");
      first = false;
      std::fwrite(text.data(), 1, text.size(), stdout);
    });
    std::fputs("]}\n", stdout);
  } else {
    forEach([](const ListedNode& listed) {
      const FsNode* n = listed.node;
      fmt::print("{:<14} {:>14} {}  {}\n", NodeTypeText(*n), n->size, FormatNodeTime(n->modifyTime), listed.path);
    });
  }
  return command.Finish(status);
}

}  // namespace

void AddLsCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<LsOptions>();
  CLI::App* ls = app.add_subcommand("ls", "List a folder of the volume (default /), -r the whole subtree");
  ls->add_option("PATH", options->path, "A path inside the volume, / separated")->type_name("PATH");
  ls->add_flag("-r,--recursive", options->recursive, "List the whole subtree");
  ls->add_option("--scan", options->scan,
                 "Build the tree by a scan after the open: lost, deleted, formatted or mft, as the file system offers")
      ->type_name("KIND");
  ls->add_option("--format", options->format, "text, or bodyfile: The Sleuth Kit's body format, for mactime -b")
      ->check(CLI::IsMember({"text", "bodyfile"}))
      ->type_name("FORMAT");
  ls->callback([&context, options] { context.action = [&context, options] { return RunLs(context, *options); }; });
}

}  // namespace vellumar::cli
