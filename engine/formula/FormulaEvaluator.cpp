/*
 * Runs compiled formula code as a postfix program on a stack of values. Run reads one op byte at a
 * time: texts, numbers and fields are pushed, while Call and Binary replace their operands with
 * one result. Every read moves the shared position At_ forward and checks first that enough bytes
 * are left, so cut-off code ends in NotAFormula. The first status other than 0 stops the run and
 * leaves the outcome unwritten. Well-formed code ends with exactly one value on the stack, and
 * that is the formula's value.
 */
#include "engine/formula/FormulaEvaluator.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/formula/FormulaCode.h"
#include "engine/formula/FormulaErrors.h"

namespace {

bool Truth(const FormulaValue& v) { return v.IsNumber && v.Number != 0; }

FormulaValue Number(double n) {
  FormulaValue v;
  v.IsNumber = true;
  v.Number = n;
  return v;
}

FormulaValue Text(std::string s) {
  FormulaValue v;
  v.Text = std::move(s);
  return v;
}

// Fifteen significant digits hide the rounding noise of binary fractions: 0.1 + 0.2 gives "0.3"
// and 3 gives "3". From 1e15 on the text takes the exponent form, "1e+15".
std::string AsText(const FormulaValue& v) {
  if (!v.IsNumber) return v.Text;
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%.15g", v.Number);
  return buffer;
}

// Drops the blanks at both ends and cuts each inner run to one: "  a   b " gives "a b". Only the
// space character counts, so tabs stay.
std::string Trimmed(const std::string& s) {
  size_t begin = s.find_first_not_of(' ');
  if (begin == std::string::npos) return std::string();
  size_t end = s.find_last_not_of(' ');
  std::string out;
  bool blank = false;
  for (size_t i = begin; i <= end; ++i) {
    if (s[i] == ' ') {
      if (!blank) out.push_back(' ');
      blank = true;
    } else {
      out.push_back(s[i]);
      blank = false;
    }
  }
  return out;
}

// Counts the characters of UTF-8 text by skipping continuation bytes (binary 10xxxxxx): the two
// bytes C3 A9 count as 1.
size_t Characters(const std::string& s) {
  size_t n = 0;
  for (char c : s)
    if ((uint8_t(c) & 0xC0) != 0x80) ++n;
  return n;
}

class Machine {
 public:
  Machine(std::string_view code, FormulaFields& fields, uint32_t docNumber)
      : Code_(code), Fields_(fields), DocNumber_(docNumber) {}

  NotesStatus Run(FormulaOutcome* out) {
    bool selected = false, haveSelect = false;
    while (At_ < Code_.size()) {
      uint8_t op = uint8_t(Code_[At_++]);
      NotesStatus status = 0;
      switch (op) {
        case FormulaOp::Text:
        case FormulaOp::Field: {
          std::string bytes;
          if (!Bytes(&bytes)) return FormulaErr::NotAFormula;
          // Both ops carry a length and bytes; for Field the bytes are the item name, and the
          // value is looked up each time the op runs.
          Stack_.push_back(op == FormulaOp::Text ? Text(std::move(bytes)) : Fields_.Field(bytes));
          break;
        }
        case FormulaOp::Number: {
          if (Code_.size() - At_ < 8) return FormulaErr::NotAFormula;
          uint64_t bits = 0;
          // The low byte comes first whatever the host's byte order; memcpy then takes the 64 bits
          // as a double without converting their value.
          for (int i = 0; i < 8; ++i) bits |= uint64_t(uint8_t(Code_[At_ + i])) << (8 * i);
          At_ += 8;
          double n;
          memcpy(&n, &bits, sizeof n);
          Stack_.push_back(Number(n));
          break;
        }
        case FormulaOp::Call: status = Call(); break;
        case FormulaOp::Binary: status = Binary(); break;
        case FormulaOp::Not:
        case FormulaOp::Negate:
          if (Stack_.empty()) return FormulaErr::NotAFormula;
          if (!Stack_.back().IsNumber) return FormulaErr::TypeMismatch;
          Stack_.back() = op == FormulaOp::Not ? Number(Truth(Stack_.back()) ? 0 : 1) : Number(-Stack_.back().Number);
          break;
        case FormulaOp::Select:
          if (Stack_.empty()) return FormulaErr::NotAFormula;
          // The value stays on the stack, so a SELECT can also be the last statement and give the
          // formula's value; a later SELECT replaces the outcome of an earlier one.
          selected = Truth(Stack_.back());
          haveSelect = true;
          break;
        case FormulaOp::Drop:
          if (Stack_.empty()) return FormulaErr::NotAFormula;
          Stack_.pop_back();
          break;
        default: return FormulaErr::NotAFormula;
      }
      if (status != 0) return status;
    }
    // Empty code fails here as well, since nothing was pushed.
    if (Stack_.size() != 1) return FormulaErr::NotAFormula;
    out->Value = Stack_.back();
    out->Selected = haveSelect ? selected : Truth(out->Value);
    return 0;
  }

 private:
  // Reads a two-byte length, low byte first, then that many bytes: 05 01 means 5 + 256 = 261. At_
  // never passes the end, so the subtraction cannot wrap.
  bool Bytes(std::string* out) {
    if (Code_.size() - At_ < 2) return false;
    size_t n = uint8_t(Code_[At_]) | size_t(uint8_t(Code_[At_ + 1])) << 8;
    At_ += 2;
    if (Code_.size() - At_ < n) return false;
    out->assign(Code_.substr(At_, n));
    At_ += n;
    return true;
  }

  NotesStatus Call() {
    if (Code_.size() - At_ < 2) return FormulaErr::NotAFormula;
    auto id = FormulaFunction(uint8_t(Code_[At_]));
    size_t argc = uint8_t(Code_[At_ + 1]);
    At_ += 2;
    if (Stack_.size() < argc) return FormulaErr::NotAFormula;
    // The last argument is on top, so copying the tail keeps the written order: with x, a, b on
    // the stack and argc 2, args is a, b and x stays.
    std::vector<FormulaValue> args(Stack_.end() - long(argc), Stack_.end());
    Stack_.resize(Stack_.size() - argc);
    auto need = [&](size_t n) { return argc == n; };
    FormulaValue result;
    switch (id) {
      case FormulaFunction::All:
      case FormulaFunction::True:
        if (!need(0)) return FormulaErr::NotAFormula;
        result = Number(1);
        break;
      case FormulaFunction::False:
        if (!need(0)) return FormulaErr::NotAFormula;
        result = Number(0);
        break;
      case FormulaFunction::DocNumber:
        if (!need(0)) return FormulaErr::NotAFormula;
        result = Text(AsText(Number(DocNumber_)));
        break;
      case FormulaFunction::UpperCase:
      case FormulaFunction::LowerCase: {
        if (!need(1)) return FormulaErr::NotAFormula;
        std::string s = AsText(args[0]);
        for (char& c : s) {
          if (id == FormulaFunction::UpperCase && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
          if (id == FormulaFunction::LowerCase && c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        }
        result = Text(std::move(s));
        break;
      }
      case FormulaFunction::Trim:
        if (!need(1)) return FormulaErr::NotAFormula;
        result = Text(Trimmed(AsText(args[0])));
        break;
      case FormulaFunction::Text:
        if (!need(1)) return FormulaErr::NotAFormula;
        result = Text(AsText(args[0]));
        break;
      case FormulaFunction::Length:
        if (!need(1)) return FormulaErr::NotAFormula;
        result = Number(double(Characters(AsText(args[0]))));
        break;
      case FormulaFunction::Contains:
      case FormulaFunction::Begins: {
        if (!need(2)) return FormulaErr::NotAFormula;
        std::string a = AsText(args[0]), b = AsText(args[1]);
        // Compares bytes, with regard to case. An empty second text is found in every text and
        // begins every text; one longer than the first never matches.
        bool hit = id == FormulaFunction::Contains ? a.find(b) != std::string::npos : a.compare(0, b.size(), b) == 0;
        result = Number(hit ? 1 : 0);
        break;
      }
      case FormulaFunction::If:
        if (!need(3)) return FormulaErr::NotAFormula;
        // Both branches were evaluated before the call, so a division by zero in the branch not
        // taken still ends the run.
        result = Truth(args[0]) ? args[1] : args[2];
        break;
      default: return FormulaErr::NotAFormula;
    }
    Stack_.push_back(std::move(result));
    return 0;
  }

  NotesStatus Binary() {
    if (At_ >= Code_.size() || Stack_.size() < 2) return FormulaErr::NotAFormula;
    auto op = FormulaBinary(uint8_t(Code_[At_++]));
    FormulaValue right = std::move(Stack_.back());
    Stack_.pop_back();
    FormulaValue& left = Stack_.back();
    bool numbers = left.IsNumber && right.IsNumber;
    if (!numbers && (left.IsNumber || right.IsNumber)) return FormulaErr::TypeMismatch;
    // Only the sign of order counts. Texts compare byte by byte, so "B" sorts before "a".
    int order = numbers ? (left.Number < right.Number ? -1 : left.Number > right.Number ? 1 : 0)
                        : left.Text.compare(right.Text);
    switch (op) {
      case FormulaBinary::Add:
        left = numbers ? Number(left.Number + right.Number) : Text(left.Text + right.Text);
        return 0;
      case FormulaBinary::Equal: left = Number(order == 0); return 0;
      case FormulaBinary::NotEqual: left = Number(order != 0); return 0;
      case FormulaBinary::Less: left = Number(order < 0); return 0;
      case FormulaBinary::Greater: left = Number(order > 0); return 0;
      case FormulaBinary::LessEqual: left = Number(order <= 0); return 0;
      case FormulaBinary::GreaterEqual: left = Number(order >= 0); return 0;
      default: break;
    }
    // Texts support only joining and comparison; past this point both operands are numbers.
    if (!numbers) return FormulaErr::TypeMismatch;
    switch (op) {
      case FormulaBinary::Subtract: left = Number(left.Number - right.Number); return 0;
      case FormulaBinary::Multiply: left = Number(left.Number * right.Number); return 0;
      case FormulaBinary::Divide:
        if (right.Number == 0) return FormulaErr::DivideByZero;
        left = Number(left.Number / right.Number);
        return 0;
      case FormulaBinary::And: left = Number(Truth(left) && Truth(right)); return 0;
      case FormulaBinary::Or: left = Number(Truth(left) || Truth(right)); return 0;
      default: return FormulaErr::NotAFormula;
    }
  }

  std::string_view Code_;
  FormulaFields& Fields_;
  uint32_t DocNumber_;
  size_t At_ = 0;
  std::vector<FormulaValue> Stack_;
};

}  // namespace

NotesStatus EvaluateFormula(std::string_view code, FormulaFields& fields, uint32_t docNumber,
                            FormulaOutcome* out) {
  Machine machine(code, fields, docNumber);
  return machine.Run(out);
}
