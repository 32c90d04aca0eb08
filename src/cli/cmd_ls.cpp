// `ls [PATH] [-r] [--scan KIND] [--format text|bodyfile]`: a folder of a volume, or its whole
// subtree.
#include <fmt/core.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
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

constexpr std::size_t kListingChunk = 1 << 16;

// One line of the text listing, as "{:<14} {:>14} {}  {}\n" of type, size, modification time
// and path would print it; by hand, since a listing may run to millions of lines.
void AppendTextLine(std::string& out, const FsNode& node, const std::string& path) {
  constexpr std::size_t kColumn = 14;
  const std::string_view type = NodeTypeText(node);
  out += type;
  if (type.size() < kColumn) out.append(kColumn - type.size(), ' ');
  out += ' ';
  char digits[24];
  const std::size_t length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, node.size).ptr - digits);
  if (length < kColumn) out.append(kColumn - length, ' ');
  out.append(digits, length);
  out += ' ';
  out += FormatNodeTime(node.modifyTime);
  out += "  ";
  out += path;
  out += '\n';
}

struct ListedNode {
  const FsNode* node;
  std::string path;
};

// Hands each listed node with its path to show, in order: a folder's children, each followed
// by its subtree when recursive. One frame per open folder holds where it stands and its
// children's ordinals: a listing of millions of nodes never exists at once.
template <typename Show>
void ForEachListed(const FsNode& start, bool recursive, Show show) {
  struct Frame {
    FsChildren::const_iterator next;
    FsChildren::const_iterator end;
    std::vector<uint32_t> ordinals;
    std::size_t index = 0;
    std::string path;  // the folder's, "" for the root
  };
  std::vector<Frame> frames;
  auto open = [&frames](const FsNode& folder, std::string path) {
    frames.push_back({folder.children.begin(), folder.children.end(), ListedOrdinals(folder), 0,
                      path == "/" ? std::string() : std::move(path)});
  };
  open(start, NodePathOf(start));
  while (!frames.empty()) {
    Frame& top = frames.back();
    if (top.next == top.end) {
      frames.pop_back();
      continue;
    }
    const FsNode& node = *top.next++;
    ListedNode listed{&node, top.path + "/" + ListedNameWith(node, top.ordinals[top.index++])};
    show(listed);
    if (recursive && !node.children.empty()) open(node, std::move(listed.path));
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
    // Lines gathered and written in large pieces: a listing may run to millions of them.
    std::string lines;
    lines.reserve(kListingChunk + 4096);
    forEach([&lines](const ListedNode& listed) {
      AppendTextLine(lines, *listed.node, listed.path);
      if (lines.size() >= kListingChunk) {
        std::fwrite(lines.data(), 1, lines.size(), stdout);
        lines.clear();
      }
    });
    std::fwrite(lines.data(), 1, lines.size(), stdout);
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
