/*
 * Turns LVM2 metadata text into a tree of named sections and key/value pairs, and answers lookups
 * in that tree. The lexer cuts the text into tokens on demand, and the recursive-descent parser
 * looks at one current token, stepping to the next only once it has used it. Each parser method
 * therefore relies on where the previous one left that token. The first error ends the parse, but
 * what was read before it stays in the tree, so a damaged copy can still yield some of its fields.
 */
#include "partition/lvm_text.h"

#include <cctype>
#include <limits>

namespace vellumar {

// A number written in quotes is a string here and gives nullopt, as does a negative one.
std::optional<uint64_t> LvmValue::Unsigned() const {
  if (kind != Kind::kNumber || number < 0) return std::nullopt;
  return static_cast<uint64_t>(number);
}

// The parser keeps repeated keys in text order, so the first one wins. The pointer refers into
// this section and lasts only while its keys are left unchanged.
const LvmValue* LvmSection::Find(std::string_view key) const {
  for (const auto& [k, v] : keys)
    if (k == key) return &v;
  return nullptr;
}

const LvmSection* LvmSection::Child(std::string_view childName) const {
  for (const auto& s : sections)
    if (s.name == childName) return &s;
  return nullptr;
}

// An absent key, a value of another kind and an empty string all give the same empty result.
std::string LvmSection::String(std::string_view key) const {
  const LvmValue* v = Find(key);
  return v && v->kind == LvmValue::Kind::kString ? v->text : std::string();
}

std::optional<uint64_t> LvmSection::Unsigned(std::string_view key) const {
  const LvmValue* v = Find(key);
  return v ? v->Unsigned() : std::nullopt;
}

namespace {

enum class Tok {
  kEnd,
  kName,
  kNumber,
  kFloat,
  kString,
  kEquals,
  kOpenBrace,
  kCloseBrace,
  kOpenBracket,
  kCloseBracket,
  kComma,
  kError
};

// For kError, text carries the message. A number keeps its spelling in text as well, because the
// parser accepts numbers as names.
struct Token {
  Tok kind = Tok::kEnd;
  std::string text;
  int64_t number = 0;
  std::size_t offset = 0;
};

bool IsNameEnd(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || c == '#' || c == '=' || c == '{' || c == '}' || c == '[' ||
         c == ']' || c == ',' || c == '"' || c == '\'';
}

class Lexer {
 public:
  // Text after the first NUL is ignored. This is a view, so the caller's buffer must outlive the
  // lexer.
  explicit Lexer(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

  Token Next() {
    SkipSpaceAndComments();
    Token t;
    t.offset = pos_;
    // The position stays at the end, so further calls keep returning kEnd.
    if (pos_ >= text_.size()) return t;
    const char c = text_[pos_];
    switch (c) {
      case '=':
        ++pos_;
        t.kind = Tok::kEquals;
        return t;
      case '{':
        ++pos_;
        t.kind = Tok::kOpenBrace;
        return t;
      case '}':
        ++pos_;
        t.kind = Tok::kCloseBrace;
        return t;
      case '[':
        ++pos_;
        t.kind = Tok::kOpenBracket;
        return t;
      case ']':
        ++pos_;
        t.kind = Tok::kCloseBracket;
        return t;
      case ',':
        ++pos_;
        t.kind = Tok::kComma;
        return t;
      case '"': return QuotedString(t, '"', true);
      case '\'': return QuotedString(t, '\'', false);
      default: break;
    }
    // Every character that ends a name was consumed above, so the word has at least one character.
    // That guarantees progress and lets ClassifyNumber read s[0].
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsNameEnd(text_[pos_])) ++pos_;
    t.text = std::string(text_.substr(start, pos_ - start));
    t.kind = Tok::kName;
    ClassifyNumber(t);
    return t;
  }

 private:
  void SkipSpaceAndComments() {
    while (pos_ < text_.size()) {
      if (std::isspace(static_cast<unsigned char>(text_[pos_]))) {
        ++pos_;
      } else if (text_[pos_] == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  Token& QuotedString(Token& t, char quote, bool escapes) {
    ++pos_;
    while (pos_ < text_.size() && text_[pos_] != quote) {
      // The backslash is dropped and the next character taken literally: \" does not close the
      // string, and \n gives a plain n.
      if (escapes && text_[pos_] == '\\' && pos_ + 1 < text_.size()) ++pos_;
      t.text.push_back(text_[pos_++]);
    }
    if (pos_ >= text_.size()) {
      t.kind = Tok::kError;
      t.text = "unterminated string";
      return t;
    }
    ++pos_;
    t.kind = Tok::kString;
    return t;
  }

  // A bare word that is an integer (optional sign, decimal digits) or has a '.' among digits.
  static void ClassifyNumber(Token& t) {
    const std::string& s = t.text;
    std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    // A lone sign stays a name.
    if (i >= s.size()) return;
    bool dot = false;
    for (std::size_t j = i; j < s.size(); ++j) {
      if (s[j] == '.' && !dot) {
        dot = true;
      } else if (!std::isdigit(static_cast<unsigned char>(s[j]))) {
        return;
      }
    }
    if (dot) {
      t.kind = Tok::kFloat;
      return;
    }
    // Integers beyond 64 bits stay words: no field of the format needs them.
    uint64_t v = 0;
    for (std::size_t j = i; j < s.size(); ++j) {
      const uint64_t d = static_cast<uint64_t>(s[j] - '0');
      // Tests before multiplying, so v * 10 + d cannot overflow: with v = 922337203685477580, a
      // digit 7 still fits and an 8 leaves the token a word.
      if (v > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - d) / 10) return;
      v = v * 10 + d;
    }
    t.kind = Tok::kNumber;
    t.number = s[0] == '-' ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : lexer_(text) { Advance(); }

  LvmTextParse Run() {
    LvmTextParse r;
    r.ok = Body(r.root, 0, r.error) && Expect(Tok::kEnd, "end of text", r.error);
    return r;
  }

 private:
  void Advance() { tok_ = lexer_.Next(); }

  bool Fail(std::string& error, const std::string& what) {
    if (error.empty()) error = what + " at byte " + std::to_string(tok_.offset);
    return false;
  }
  // Checks the current token without consuming it. A lexer error is reported in its own words
  // instead of as a missing token.
  bool Expect(Tok kind, const char* what, std::string& error) {
    if (tok_.kind == kind) return true;
    return Fail(error, tok_.kind == Tok::kError ? tok_.text : std::string("expected ") + what);
  }

  // Items of a section up to its closing brace (depth > 0) or the end of the text.
  bool Body(LvmSection& section, int depth, std::string& error) {
    while (true) {
      if (tok_.kind == Tok::kEnd) return depth == 0 || Fail(error, "text ends inside a section");
      if (tok_.kind == Tok::kCloseBrace) return depth > 0 || Fail(error, "unbalanced '}'");
      if (tok_.kind != Tok::kName && tok_.kind != Tok::kNumber && tok_.kind != Tok::kFloat)
        return Expect(Tok::kName, "a name", error);
      std::string name = tok_.text;
      Advance();
      if (tok_.kind == Tok::kOpenBrace) {
        if (depth + 1 > kLvmMaxDepth) return Fail(error, "sections nested too deep");
        Advance();
        // Attached before its body is read, so a failure inside keeps the part already parsed. The
        // recursion appends only to the child's own lists, so the reference from back() stays
        // valid.
        section.sections.push_back(LvmSection{std::move(name), {}, {}});
        if (!Body(section.sections.back(), depth + 1, error)) return false;
        // The nested Body succeeds only when it stops at '}', which it leaves for this step.
        Advance();  // the closing brace
      } else if (tok_.kind == Tok::kEquals) {
        Advance();
        LvmValue value;
        if (!Value(value, true, error)) return false;
        section.keys.emplace_back(std::move(name), std::move(value));
      } else {
        return Expect(Tok::kEquals, "'=' or '{'", error);
      }
    }
  }

  // Starts on the value's first token and, on success, ends on the token after it. Items are read
  // with listAllowed false, which keeps lists one level deep.
  bool Value(LvmValue& value, bool listAllowed, std::string& error) {
    switch (tok_.kind) {
      case Tok::kNumber:
        value.kind = LvmValue::Kind::kNumber;
        value.number = tok_.number;
        break;
      case Tok::kFloat:
        value.kind = LvmValue::Kind::kFloat;
        value.text = tok_.text;
        break;
      case Tok::kString:
        value.kind = LvmValue::Kind::kString;
        value.text = tok_.text;
        break;
      case Tok::kName:
        value.kind = LvmValue::Kind::kWord;
        value.text = tok_.text;
        break;
      case Tok::kOpenBracket:
        if (!listAllowed) return Fail(error, "nested list");
        value.kind = LvmValue::Kind::kList;
        Advance();
        // An empty list and a trailing comma are accepted: [1, 2,] gives two items, while [1 2]
        // fails at the 2.
        while (tok_.kind != Tok::kCloseBracket) {
          LvmValue item;
          if (!Value(item, false, error)) return false;
          value.items.push_back(std::move(item));
          if (tok_.kind == Tok::kComma) {
            Advance();
          } else if (tok_.kind != Tok::kCloseBracket) {
            return Expect(Tok::kCloseBracket, "',' or ']'", error);
          }
        }
        break;
      default: return Expect(Tok::kName, "a value", error);
    }
    Advance();
    return true;
  }

  Lexer lexer_;
  Token tok_;
};

}  // namespace

// Tokens copy their characters, so the result does not refer to text after the call.
LvmTextParse ParseLvmText(std::string_view text) { return Parser(text).Run(); }

}  // namespace vellumar
