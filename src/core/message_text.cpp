/*
 * Turns a message into text by resolving its arguments first, recursively, and then putting them
 * into the translated pattern.
 */
#include "core/message_text.h"

namespace vellumar {

std::string SubstituteArguments(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // One digit is read, so "%12" is argument 1 followed by "2". A number without an argument is
    // copied as it stands, and inserted text is not scanned again.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const auto index = static_cast<std::size_t>(pattern[i + 1] - '1');
      if (index < args.size()) {
        out += args[index];
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

std::string MessageText::Resolve(const std::function<std::string(const std::string&)>& translate) const {
  if (verbatim_) return id_;
  std::vector<std::string> args;
  args.reserve(args_.size());
  for (const MessageText& arg : args_) args.push_back(arg.Resolve(translate));
  const std::string pattern = translate(id_);
  return args.empty() ? pattern : SubstituteArguments(pattern, args);
}

std::string MessageText::Source() const {
  return Resolve([](const std::string& id) { return id; });
}

}  // namespace vellumar
