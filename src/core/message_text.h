// A text for the operator as its message id (the source text, Chinese as the system has
// always had it, with "%1" … "%9" where the arguments go) and its arguments. The engines build
// these; each face translates the id through the translation catalogue and puts the arguments
// in, so that the engines never know the language.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vellumar {

class MessageText {
 public:
  MessageText() = default;
  // A text to translate, without arguments.
  MessageText(const char* id) : id_(id) {}  // NOLINT(google-explicit-constructor)
  MessageText(std::string id) : id_(std::move(id)) {}  // NOLINT(google-explicit-constructor)
  MessageText(std::string_view id) : id_(id) {}  // NOLINT(google-explicit-constructor)

  // id with its arguments: a MessageText argument is translated itself, strings and numbers
  // are data and go in as they are.
  template <typename... Args>
  static MessageText Format(std::string id, const Args&... args) {
    MessageText text(std::move(id));
    (text.args_.push_back(Argument(args)), ...);
    return text;
  }
  // Data shown as it is, never translated (a path, a name, an error of the system).
  static MessageText Verbatim(std::string data) {
    MessageText text(std::move(data));
    text.verbatim_ = true;
    return text;
  }

  const std::string& Id() const { return id_; }
  bool empty() const { return id_.empty(); }
  // The text with translate applied to every id (its own and its arguments').
  std::string Resolve(const std::function<std::string(const std::string&)>& translate) const;
  // The text in the source language.
  std::string Source() const;

  friend bool operator==(const MessageText& a, const MessageText& b) = default;

 private:
  static MessageText Argument(const MessageText& text) { return text; }
  static MessageText Argument(std::string_view data) { return Verbatim(std::string(data)); }
  static MessageText Argument(const char* data) { return Verbatim(data); }
  static MessageText Argument(const std::string& data) { return Verbatim(data); }
  template <typename Number, typename = std::enable_if_t<std::is_arithmetic_v<Number>>>
  static MessageText Argument(Number number) {
    return Verbatim(std::to_string(number));
  }

  std::string id_;
  std::vector<MessageText> args_;
  bool verbatim_ = false;
};

// pattern with "%1" … "%9" replaced by args (a "%" before anything else stays as it is).
std::string SubstituteArguments(std::string_view pattern, const std::vector<std::string>& args);

}  // namespace vellumar
