#include "tests/unit/docs/SourceLiterals.h"

#include <cctype>
#include <cstddef>

namespace {

class LiteralScanner {
 public:
  explicit LiteralScanner(const std::string& source) : Source_(source) {}

  std::vector<SourceLiteral> Run() {
    while (Position_ < Source_.size()) {
      if (SkipComment()) continue;
      char c = Source_[Position_];
      if (c == '"') {
        ReadLiteral(IsRawPrefix());
      } else if (c == '\'' && !IsDigitSeparator()) {
        SkipCharacterLiteral();
        Joinable_ = false;
      } else {
        if (!std::isspace(static_cast<unsigned char>(c))) Joinable_ = false;
        Advance();
      }
    }
    return std::move(Literals_);
  }

 private:
  bool At(const char* text) const {
    return Source_.compare(Position_, std::char_traits<char>::length(text), text) == 0;
  }

  void Advance() {
    if (Source_[Position_] == '\n') ++Line_;
    ++Position_;
  }

  bool SkipComment() {
    if (At("//")) {
      while (Position_ < Source_.size() && Source_[Position_] != '\n') Advance();
      return true;
    }
    if (At("/*")) {
      Position_ += 2;
      while (Position_ < Source_.size() && !At("*/")) Advance();
      Position_ = Position_ + 2 < Source_.size() ? Position_ + 2 : Source_.size();
      return true;
    }
    return false;
  }

  // R"delim(...)delim": an R that stands alone or after an encoding prefix
  // (u8, u, U, L), not the last letter of a name such as FOOR.
  bool IsRawPrefix() const {
    if (Position_ == 0 || Source_[Position_ - 1] != 'R') return false;
    std::size_t start = Position_ - 1;
    for (const char* prefix : {"u8", "u", "U", "L"}) {
      std::size_t length = std::char_traits<char>::length(prefix);
      if (start >= length && Source_.compare(start - length, length, prefix) == 0) {
        start -= length;
        break;
      }
    }
    return start == 0 || !IsNameCharacter(Source_[start - 1]);
  }

  static bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  // 1'000'000: the quote of a digit separator opens no character literal.
  bool IsDigitSeparator() const {
    return Position_ > 0 && std::isxdigit(static_cast<unsigned char>(Source_[Position_ - 1])) &&
           Position_ + 1 < Source_.size() && std::isxdigit(static_cast<unsigned char>(Source_[Position_ + 1]));
  }

  void SkipCharacterLiteral() {
    Advance();
    while (Position_ < Source_.size() && Source_[Position_] != '\'' && Source_[Position_] != '\n') {
      if (Source_[Position_] == '\\') Advance();
      if (Position_ < Source_.size()) Advance();
    }
    if (Position_ < Source_.size()) Advance();
  }

  void ReadLiteral(bool raw) {
    int line = Line_;
    std::string text;
    Advance();
    if (raw) {
      std::string delimiter;
      while (Position_ < Source_.size() && Source_[Position_] != '(') delimiter += Source_[Position_++];
      std::string closing = ")" + delimiter + "\"";
      if (Position_ < Source_.size()) Advance();
      while (Position_ < Source_.size() && !At(closing.c_str())) {
        text += Source_[Position_];
        Advance();
      }
      Position_ = Position_ + closing.size() < Source_.size() ? Position_ + closing.size() : Source_.size();
    } else {
      while (Position_ < Source_.size() && Source_[Position_] != '"' && Source_[Position_] != '\n') {
        if (Source_[Position_] == '\\' && Position_ + 1 < Source_.size()) {
          text += Unescape(Source_[Position_ + 1]);
          Position_ += 2;
        } else {
          text += Source_[Position_];
          Advance();
        }
      }
      if (Position_ < Source_.size()) Advance();
    }
    if (Joinable_ && !Literals_.empty()) {
      Literals_.back().Text += text;
    } else {
      Literals_.push_back(SourceLiteral{text, line});
    }
    Joinable_ = true;
  }

  static char Unescape(char escaped) {
    switch (escaped) {
      case 'n':
        return '\n';
      case 't':
        return '\t';
      case 'r':
        return '\r';
      case '0':
        return '\0';
      default:
        return escaped;
    }
  }

  const std::string& Source_;
  std::size_t Position_ = 0;
  int Line_ = 1;
  bool Joinable_ = false;
  std::vector<SourceLiteral> Literals_;
};

}  // namespace

std::vector<SourceLiteral> ReadStringLiterals(const std::string& source) { return LiteralScanner(source).Run(); }
