/*
 * Translates formula text into stack bytecode in a single pass, with no syntax tree. Next() keeps
 * one token of lookahead in Current_, and the recursive descent from Statement() through
 * Expression(), Unary() and Primary() appends code as soon as the operands of an operation have
 * been emitted. A parser method that succeeds leaves Current_ on the first token it did not use.
 * The first failure fills the caller's error record through Fail(), and false then travels up
 * through all callers without further parsing.
 */
#include "engine/formula/FormulaCompiler.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "engine/formula/FormulaCode.h"
#include "engine/formula/FormulaErrors.h"

namespace {

// Code beyond this leaves no room for the block's header and columns.
constexpr size_t MaxCodeSize = 60000;
// Deeper nesting than this is refused rather than risking the stack.
constexpr int MaxDepth = 200;

enum class Tok { End, Number, Text, Name, Function, Symbol };

struct Token {
  Tok Kind = Tok::End;
  size_t Offset = 0;
  size_t Length = 0;
  // Views the formula text, so it stays valid in a copied token after the lexer has moved on.
  std::string_view Spelling;  // the symbol's characters, a name, a function's name
  std::string Value;          // a text constant's characters, escapes resolved
  double Number = 0;
};

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Compiler {
 public:
  Compiler(std::string_view text, std::string* code) : Text_(text), Code_(code) {}

  // Statements are joined by Drop, emitted before each one but the first. "a; b" gives Field a,
  // Drop, Field b, so only the last value stays on the stack; trailing semicolons add no code.
  bool Run(FormulaError* error) {
    Error_ = error;
    if (!Next()) return false;
    if (Current_.Kind == Tok::End || OnlySemicolons()) return Fail(FormulaErr::Empty, 0, 0);
    bool first = true;
    while (Current_.Kind != Tok::End) {
      if (IsSymbol(";")) {
        if (!Next()) return false;
        continue;
      }
      if (!first) Emit(FormulaOp::Drop);
      first = false;
      if (!Statement()) return false;
      // Tested before the general case so that the stray parenthesis in "1)" is reported as
      // unbalanced and not as an unexpected character.
      if (IsSymbol(")")) return Fail(FormulaErr::UnbalancedParentheses, Current_.Offset, Current_.Length);
      if (Current_.Kind != Tok::End && !IsSymbol(";"))
        return Fail(FormulaErr::UnexpectedCharacter, Current_.Offset, Current_.Length);
    }
    // One check at the end is enough: a constant too long for its 16-bit length also puts all its
    // bytes into the code, which exceeds this limit.
    if (Code_->size() > MaxCodeSize) return Fail(FormulaErr::TooLong, 0, Text_.size());
    return true;
  }

 private:
  bool OnlySemicolons() const {
    for (char c : Text_)
      if (c != ';' && c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
  }

  bool Fail(NotesStatus code, size_t offset, size_t length) {
    uint16_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset && i < Text_.size(); ++i)
      if (Text_[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
    Error_->Code = code;
    Error_->Line = line;
    Error_->Column = uint16_t(offset - lineStart + 1);
    Error_->Offset = uint16_t(offset);
    Error_->Length = uint16_t(length);
    return false;
  }

  // ---- lexer ----
  bool Next() {
    size_t i = Pos_;
    while (i < Text_.size() && (Text_[i] == ' ' || Text_[i] == '\t' || Text_[i] == '\r' || Text_[i] == '\n')) ++i;
    // The reset drops the previous token's value and leaves the kind at End, with the offset at
    // the end of the text for errors about a missing operand.
    Current_ = Token();
    Current_.Offset = i;
    if (i >= Text_.size()) {
      Pos_ = i;
      return true;
    }
    char c = Text_[i];
    if (c == '"') return LexText(i);
    if (IsDigit(c)) return LexNumber(i);
    if (IsNameStart(c)) {
      size_t end = i;
      while (end < Text_.size() && IsNameChar(Text_[end])) ++end;
      return Take(Tok::Name, i, end);
    }
    if (c == '@') {
      size_t end = i + 1;
      while (end < Text_.size() && IsNameChar(Text_[end])) ++end;
      if (end == i + 1) return Fail(FormulaErr::UnknownFunction, i, 1);
      Take(Tok::Function, i, end);
      // The name is looked up without its "@", while Offset and Length still cover it for error
      // positions.
      Current_.Spelling = Text_.substr(i + 1, end - i - 1);
      return true;
    }
    // Two-character operators go first; otherwise "<=" would be split into "<" and "=".
    for (const char* two : {"!=", "<=", ">="})
      if (Text_.substr(i, 2) == two) return Take(Tok::Symbol, i, i + 2);
    if (strchr("|&=<>+-*/!();", c) != nullptr) return Take(Tok::Symbol, i, i + 1);
    return Fail(FormulaErr::UnexpectedCharacter, i, CharacterLength(i));
  }

  // Counts the UTF-8 continuation bytes (10xxxxxx) too, so that an error covers a whole character.
  size_t CharacterLength(size_t i) const {
    size_t end = i + 1;
    while (end < Text_.size() && (uint8_t(Text_[end]) & 0xC0) == 0x80) ++end;
    return end - i;
  }

  bool Take(Tok kind, size_t begin, size_t end) {
    Current_.Kind = kind;
    Current_.Offset = begin;
    Current_.Length = end - begin;
    Current_.Spelling = Text_.substr(begin, end - begin);
    Pos_ = end;
    return true;
  }

  bool LexText(size_t begin) {
    std::string value;
    size_t i = begin + 1;
    while (i < Text_.size() && Text_[i] != '"') {
      // A backslash makes the next character literal whatever it is: \" does not end the text, and
      // \n gives the letter n.
      if (Text_[i] == '\\' && i + 1 < Text_.size()) ++i;
      value.push_back(Text_[i++]);
    }
    if (i >= Text_.size()) return Fail(FormulaErr::UnterminatedText, begin, Text_.size() - begin);
    Take(Tok::Text, begin, i + 1);
    Current_.Value = std::move(value);
    return true;
  }

  bool LexNumber(size_t begin) {
    size_t end = begin;
    while (end < Text_.size() && IsDigit(Text_[end])) ++end;
    if (end < Text_.size() && Text_[end] == '.') {
      ++end;
      size_t fraction = end;
      while (end < Text_.size() && IsDigit(Text_[end])) ++end;
      if (end == fraction) return Fail(FormulaErr::BadNumber, begin, end - begin);
    }
    // Takes the whole malformed word into the error, so "12ab" and "1.2.3" are each reported in
    // full instead of being split into two tokens.
    if (end < Text_.size() && (IsNameChar(Text_[end]) || Text_[end] == '.')) {
      while (end < Text_.size() && (IsNameChar(Text_[end]) || Text_[end] == '.')) ++end;
      return Fail(FormulaErr::BadNumber, begin, end - begin);
    }
    Take(Tok::Number, begin, end);
    // strtod needs a terminated string, which a view into the formula does not provide.
    Current_.Number = strtod(std::string(Current_.Spelling).c_str(), nullptr);
    return true;
  }

  bool IsSymbol(const char* s) const { return Current_.Kind == Tok::Symbol && Current_.Spelling == s; }

  // ---- emitter ----
  void Emit(uint8_t op) { Code_->push_back(char(op)); }
  void EmitU16(size_t v) {
    Code_->push_back(char(v & 0xFF));
    Code_->push_back(char((v >> 8) & 0xFF));
  }
  void EmitBytes(std::string_view bytes) {
    EmitU16(bytes.size());
    Code_->append(bytes);
  }
  // Shifting the bits out gives low byte first on any host: 1.0 is stored as six zero bytes, then
  // F0 and 3F.
  void EmitNumber(double v) {
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) Code_->push_back(char((bits >> (8 * i)) & 0xFF));
  }

  // ---- parser ----
  bool Statement() {
    // SELECT is a keyword only at the start of a statement; elsewhere the same word is read as a
    // field name.
    bool select = Current_.Kind == Tok::Name && Current_.Spelling.size() == 6 &&
                  strncasecmp(Current_.Spelling.data(), "SELECT", 6) == 0;
    if (select && !Next()) return false;
    if (!Expression(0)) return false;
    if (select) Emit(FormulaOp::Select);
    return true;
  }

  // Binary levels from loosest to tightest.
  static int Level(const Token& t) {
    if (t.Kind != Tok::Symbol) return -1;
    std::string_view s = t.Spelling;
    if (s == "|") return 0;
    if (s == "&") return 1;
    if (s == "=" || s == "!=" || s == "<" || s == ">" || s == "<=" || s == ">=") return 2;
    if (s == "+" || s == "-") return 3;
    if (s == "*" || s == "/") return 4;
    return -1;
  }

  // Called only for symbols that Level() accepts, so what falls through to the end is "/".
  static FormulaBinary Operator(std::string_view s) {
    if (s == "|") return FormulaBinary::Or;
    if (s == "&") return FormulaBinary::And;
    if (s == "=") return FormulaBinary::Equal;
    if (s == "!=") return FormulaBinary::NotEqual;
    if (s == "<") return FormulaBinary::Less;
    if (s == ">") return FormulaBinary::Greater;
    if (s == "<=") return FormulaBinary::LessEqual;
    if (s == ">=") return FormulaBinary::GreaterEqual;
    if (s == "+") return FormulaBinary::Add;
    if (s == "-") return FormulaBinary::Subtract;
    if (s == "*") return FormulaBinary::Multiply;
    return FormulaBinary::Divide;
  }

  // Each level parses its operands one level tighter, and the loop makes operators of equal level
  // group to the left. "8 - 3 - 2" emits 8, 3, Subtract, 2, Subtract, which is 3. In "1 + 2 * 3"
  // the product is emitted before the Add.
  bool Expression(int level) {
    if (level > 4) return Unary();
    if (!Expression(level + 1)) return false;
    while (Level(Current_) == level) {
      FormulaBinary op = Operator(Current_.Spelling);
      if (!Next() || !Expression(level + 1)) return false;
      Emit(FormulaOp::Binary);
      Emit(uint8_t(op));
    }
    return true;
  }

  bool Unary() {
    // Parentheses, function arguments and prefix operators all recurse through here, so this one
    // counter bounds the nesting of the whole parser.
    if (++Depth_ > MaxDepth) return Fail(FormulaErr::TooDeep, Current_.Offset, Current_.Length);
    bool ok;
    if (IsSymbol("!") || IsSymbol("-")) {
      uint8_t op = IsSymbol("!") ? FormulaOp::Not : FormulaOp::Negate;
      // The operator follows its operand in the code, and binds tighter than any binary one: "-2 *
      // 3" negates 2 first.
      ok = Next() && Unary();
      if (ok) Emit(op);
    } else {
      ok = Primary();
    }
    --Depth_;
    return ok;
  }

  bool Primary() {
    // A copy, because Next() overwrites Current_ while the token is still needed for Call() and
    // for error positions.
    Token t = Current_;
    switch (t.Kind) {
      case Tok::Number:
        Emit(FormulaOp::Number);
        EmitNumber(t.Number);
        return Next();
      case Tok::Text:
        Emit(FormulaOp::Text);
        EmitBytes(t.Value);
        return Next();
      case Tok::Name:
        Emit(FormulaOp::Field);
        EmitBytes(t.Spelling);
        return Next();
      case Tok::Function: return Call(t);
      case Tok::Symbol:
        if (IsSymbol("(")) {
          if (!Next() || !Expression(0)) return false;
          // Points at the opening parenthesis, not at the token found where the closing one was
          // expected.
          if (!IsSymbol(")")) return Fail(FormulaErr::UnbalancedParentheses, t.Offset, t.Length);
          return Next();
        }
        return Fail(FormulaErr::MissingOperand, t.Offset, t.Length);
      case Tok::End: break;
    }
    return Fail(FormulaErr::MissingOperand, t.Offset, 0);
  }

  // Argument code is emitted left to right ahead of the Call, so the values are on the stack when
  // it runs. This includes @If: both branches are compiled as ordinary arguments, without jumps.
  bool Call(const Token& name) {
    const FormulaFunctionInfo* f = FindFormulaFunction(name.Spelling);
    if (f == nullptr) return Fail(FormulaErr::UnknownFunction, name.Offset, name.Length);
    if (!Next()) return false;
    int arguments = 0;
    if (IsSymbol("(")) {
      Token open = Current_;
      if (!Next()) return false;
      if (!IsSymbol(")")) {
        for (;;) {
          if (!Expression(0)) return false;
          ++arguments;
          if (!IsSymbol(";")) break;
          // An expression must follow each separator, so "@Trim(a;)" fails with a missing operand
          // at the ")".
          if (!Next()) return false;
        }
      }
      if (!IsSymbol(")")) return Fail(FormulaErr::UnbalancedParentheses, open.Offset, open.Length);
      if (!Next()) return false;
    }
    // Without parentheses the count stays 0, so "@All" and "@All()" compile alike, while "@Trim"
    // alone is refused here.
    if (arguments != f->Arguments) return Fail(FormulaErr::ArgumentCount, name.Offset, name.Length);
    Emit(FormulaOp::Call);
    Emit(uint8_t(f->Id));
    Emit(uint8_t(arguments));
    return true;
  }

  std::string_view Text_;
  std::string* Code_;
  FormulaError* Error_ = nullptr;
  Token Current_;
  size_t Pos_ = 0;
  int Depth_ = 0;
};

}  // namespace

// Code is emitted during parsing, so after a failure it may hold a partial program; only a true
// result makes it usable. A null error is allowed, and on success the record is not written.
bool CompileFormula(std::string_view text, std::string* code, FormulaError* error) {
  code->clear();
  FormulaError ignored;
  Compiler compiler(text, code);
  return compiler.Run(error != nullptr ? error : &ignored);
}
