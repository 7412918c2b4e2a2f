// The formula subset: what compiles, where a bad formula is reported, what
// the compiled code computes, and how a column formula joins a selection.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "engine/Engine.h"
#include "engine/formula/FormulaCompiler.h"
#include "engine/formula/FormulaErrors.h"
#include "engine/formula/FormulaEvaluator.h"
#include "engine/formula/FormulaImage.h"

namespace {

// Only acceptance and non-empty code are checked here; the values are left to the evaluation tests
// below. The list covers keywords in either case, a call with empty parentheses, a trailing
// semicolon, escaped quotes and a line break inside a formula.
TEST(FormulaCompile, AcceptsTheSubset) {
  const char* good[] = {
      "@All", "@DocNumber", "@True", "SELECT @All", "select @all", "Form", "$6", "\"text\"", "42", "1.5 * 2",
      "SELECT Form = \"Main\" & Status != 2", "@UpperCase(Title)", "@If(@True; \"a\"; \"b\")", "a; b;",
      "\"say \\\"hi\\\"\"", "!(a < b) | a >= -b", "@All()", "SELECT\n  @Begins(Title; \"KV\")",
  };
  for (const char* text : good) {
    std::string code;
    FormulaError error = {};
    EXPECT_TRUE(CompileFormula(text, &code, &error)) << text << " failed with 0x" << std::hex << error.Code;
    EXPECT_FALSE(code.empty()) << text;
  }
}

// Line and Column count from 1, Offset from 0. In "Form\n  = #" the bad character is at offset 9
// and the second line starts at offset 5, so its column is 9 - 5 + 1 = 5. Length 0 means there is
// no offending token, as when the text ends too early. An unclosed parenthesis is reported where
// it opens, a wrong argument count at the function name. Of 300 nested parentheses the 201st, at
// offset 200, is the one refused.
TEST(FormulaCompile, ReportsWhereAndWhyABadFormulaFails) {
  struct Row {
    std::string Text;
    NotesStatus Code;
    uint16_t Line, Column, Offset, Length;
  } rows[] = {
      {"", FormulaErr::Empty, 1, 1, 0, 0},
      {" ;; ", FormulaErr::Empty, 1, 1, 0, 0},
      {"@Nope", FormulaErr::UnknownFunction, 1, 1, 0, 5},
      {"@", FormulaErr::UnknownFunction, 1, 1, 0, 1},
      {"@All(1)", FormulaErr::ArgumentCount, 1, 1, 0, 4},
      {"@UpperCase()", FormulaErr::ArgumentCount, 1, 1, 0, 10},
      {"x + \"open", FormulaErr::UnterminatedText, 1, 5, 4, 5},
      {"1 +", FormulaErr::MissingOperand, 1, 4, 3, 0},
      {"SELECT", FormulaErr::MissingOperand, 1, 7, 6, 0},
      {"a = ;", FormulaErr::MissingOperand, 1, 5, 4, 1},
      {"(1 + 2", FormulaErr::UnbalancedParentheses, 1, 1, 0, 1},
      {"1 + 2)", FormulaErr::UnbalancedParentheses, 1, 6, 5, 1},
      {"Form\n  = #", FormulaErr::UnexpectedCharacter, 2, 5, 9, 1},
      {"a b", FormulaErr::UnexpectedCharacter, 1, 3, 2, 1},
      {"12abc", FormulaErr::BadNumber, 1, 1, 0, 5},
      {"1.", FormulaErr::BadNumber, 1, 1, 0, 2},
      {std::string(300, '(') + "1" + std::string(300, ')'), FormulaErr::TooDeep, 1, 201, 200, 1},
  };
  Engine engine;
  for (const Row& row : rows) {
    MemHandle formula = 0;
    uint16_t length = 0;
    FormulaError error = {};
    // The null name of length 0 compiles a formula that belongs to no column. The longest row has
    // 601 characters, so the cast to 16 bits loses nothing.
    NotesStatus status = engine.FormulaCompile(nullptr, 0, row.Text.data(), uint16_t(row.Text.size()), &formula,
                                               &length, &error);
    EXPECT_EQ(status, row.Code) << row.Text;
    // A failed compile must leave the handle at 0, which is why this loop has nothing to free.
    EXPECT_EQ(formula, 0u) << row.Text;
    EXPECT_EQ(error.Code, row.Code) << row.Text;
    EXPECT_EQ(error.Line, row.Line) << row.Text;
    EXPECT_EQ(error.Column, row.Column) << row.Text;
    EXPECT_EQ(error.Offset, row.Offset) << row.Text;
    EXPECT_EQ(error.Length, row.Length) << row.Text;
    char text[256];
    EXPECT_GT(engine.ErrorText(error.Code, text, sizeof text), 0) << "no text for 0x" << std::hex << error.Code;
  }
  // Checked once after all rows, so a block left behind by a single failing compile is enough to
  // fail the test.
  EXPECT_EQ(engine.OpenBlockCount(), 0u);
}

// Fields of a note as a map.
class MapFields : public FormulaFields {
 public:
  explicit MapFields(std::map<std::string, FormulaValue> fields) : Fields_(std::move(fields)) {}
  // Names match by exact spelling, so case counts. A name that is not in the map gives a default
  // FormulaValue, which the "Missing" row below expects to act as empty text.
  FormulaValue Field(std::string_view name) override {
    auto it = Fields_.find(std::string(name));
    return it == Fields_.end() ? FormulaValue() : it->second;
  }

 private:
  std::map<std::string, FormulaValue> Fields_;
};

// IsNumber keeps its default here, so this helper relies on a new FormulaValue being text.
FormulaValue Text(const char* s) {
  FormulaValue v;
  v.Text = s;
  return v;
}
FormulaValue Number(double n) {
  FormulaValue v;
  v.IsNumber = true;
  v.Number = n;
  return v;
}

// An outcome carries both a value and a selection. Without SELECT the selection follows the value:
// a non-zero number selects, even -3.5, while text does not, even "7". With Count at 3, -Count * 2
// + 10 / 4 is -6 + 2.5 = -3.5. Text comparison respects case, so "main" does not equal "Main".
TEST(FormulaEvaluate, ComputesValuesAndSelection) {
  MapFields fields({{"Title", Text("Main")}, {"Form", Text("Main")}, {"Count", Number(3)}});
  struct Row {
    const char* Formula;
    bool Selected;
    const char* TextValue;  // nullptr: a number is expected
    double NumberValue;
  } rows[] = {
      {"@All", true, nullptr, 1},
      {"@DocNumber", false, "7", 0},
      {"SELECT Form = \"Main\"", true, nullptr, 1},
      {"SELECT Form = \"main\"", false, nullptr, 0},
      {"SELECT @False; \"x\"", false, "x", 0},
      {"@UpperCase(Title) + \"!\"", false, "MAIN!", 0},
      {"@Trim(\"  a   b \")", false, "a b", 0},
      {"@Begins(Title; \"Ma\") & @Contains(Title; \"ai\")", true, nullptr, 1},
      {"@If(Count > 2; \"big\"; \"small\")", false, "big", 0},
      {"Missing", false, "", 0},
      {"-Count * 2 + 10 / 4", true, nullptr, -3.5},
      {"@Text(Count) + \"x\"", false, "3x", 0},
      {"@Length(Title)", true, nullptr, 4},
  };
  for (const Row& row : rows) {
    std::string code;
    FormulaError error = {};
    ASSERT_TRUE(CompileFormula(row.Formula, &code, &error)) << row.Formula;
    FormulaOutcome outcome;
    // The 7 is the document number, which the @DocNumber row expects back as the text "7".
    ASSERT_EQ(EvaluateFormula(code, fields, 7, &outcome), 0) << row.Formula;
    EXPECT_EQ(outcome.Selected, row.Selected) << row.Formula;
    if (row.TextValue != nullptr) {
      EXPECT_FALSE(outcome.Value.IsNumber) << row.Formula;
      EXPECT_EQ(outcome.Value.Text, row.TextValue) << row.Formula;
    } else {
      EXPECT_TRUE(outcome.Value.IsNumber) << row.Formula;
      EXPECT_DOUBLE_EQ(outcome.Value.Number, row.NumberValue) << row.Formula;
    }
  }
}

// These formulas are well formed, so the compile has to succeed; the kind of an operand is checked
// only when the code runs.
TEST(FormulaEvaluate, ValuesOfTheWrongKindFailInsteadOfGuessing) {
  MapFields fields({});
  struct Row {
    const char* Formula;
    NotesStatus Code;
  } rows[] = {{"1 + \"a\"", FormulaErr::TypeMismatch}, {"1 / 0", FormulaErr::DivideByZero},
              {"!\"a\"", FormulaErr::TypeMismatch}, {"\"a\" * \"b\"", FormulaErr::TypeMismatch}};
  for (const Row& row : rows) {
    std::string code;
    FormulaError error = {};
    ASSERT_TRUE(CompileFormula(row.Formula, &code, &error)) << row.Formula;
    FormulaOutcome outcome;
    EXPECT_EQ(EvaluateFormula(code, fields, 1, &outcome), row.Code) << row.Formula;
  }
  FormulaOutcome outcome;
  // The length is given explicitly so that the string holds exactly these two bytes. They are not
  // compiled code and must come back as a status.
  EXPECT_EQ(EvaluateFormula(std::string("\x01\x05", 2), fields, 1, &outcome), FormulaErr::NotAFormula);
  EXPECT_EQ(EvaluateFormula(std::string("\x05\x01", 2), fields, 1, &outcome), FormulaErr::NotAFormula);
}

// The default view's formulas: a selection, a named column merged into it.
TEST(FormulaMerge, PutsTheColumnFormulaUnderItsSummaryItem) {
  Engine engine;
  MemHandle selection = 0, column = 0;
  uint16_t selectionLength = 0, columnLength = 0;
  FormulaError error = {};
  ASSERT_EQ(engine.FormulaCompile(nullptr, 0, "@All", 4, &selection, &selectionLength, &error), 0);
  // The name "$0" is stored in the column's own image. The merge takes no name argument, so this
  // is where it learns which column the code belongs to.
  ASSERT_EQ(engine.FormulaCompile("$0", 2, "@DocNumber", 10, &column, &columnLength, &error), 0);
  EXPECT_EQ(engine.MemSize(column), columnLength);
  uint16_t size = 0;
  ASSERT_EQ(engine.FormulaSize(selection, &size), 0);
  EXPECT_EQ(size, selectionLength);

  ASSERT_EQ(engine.FormulaAddSummaryItem(selection, "$0", 2), 0);
  // Adding the same name again succeeds without a duplicate; the single entry in merged.Columns
  // further down depends on it.
  ASSERT_EQ(engine.FormulaAddSummaryItem(selection, "$0", 2), 0) << "a second add keeps one column";
  ASSERT_EQ(engine.FormulaMerge(column, selection), 0);
  ASSERT_EQ(engine.FormulaSize(selection, &size), 0);
  // Adding the item and merging both change the formula behind an unchanged handle. The size the
  // formula reports must stay in step with the size of its block.
  EXPECT_EQ(size, engine.MemSize(selection));

  FormulaImage merged, compiledColumn;
  auto bytes = [&](MemHandle h) {
    // The view points into the locked block and copies nothing, so decoding has to happen before
    // the block is resized or freed.
    return std::string_view(static_cast<const char*>(engine.MemLock(h)), engine.MemSize(h));
  };
  ASSERT_TRUE(DecodeFormula(bytes(selection), &merged));
  ASSERT_TRUE(DecodeFormula(bytes(column), &compiledColumn));
  EXPECT_EQ(compiledColumn.Name, "$0");
  ASSERT_EQ(merged.Columns.size(), 1u);
  EXPECT_EQ(merged.Columns[0].Name, "$0");
  EXPECT_EQ(merged.Columns[0].Code, compiledColumn.Code);
  EXPECT_TRUE(merged.Name.empty());

  // The source comes first and the target second. The selection was compiled without a name, so as
  // a source it cannot be placed in any column.
  EXPECT_EQ(engine.FormulaMerge(selection, column), FormulaErr::NoColumnName);
  EXPECT_EQ(engine.FormulaAddSummaryItem(selection, "", 0), FormulaErr::BadName);
  // This is a live block of the right memory type that holds no formula. Both calls must therefore
  // look at the contents, and the merge must check its target as well as its source.
  MemHandle plain = 0;
  ASSERT_EQ(engine.MemAlloc(MemTypeProgram, 16, &plain), 0);
  EXPECT_EQ(engine.FormulaSize(plain, &size), FormulaErr::NotAFormula);
  EXPECT_EQ(engine.FormulaMerge(column, plain), FormulaErr::NotAFormula);

  for (MemHandle h : {selection, column, plain}) EXPECT_EQ(engine.MemFree(h), 0);
  EXPECT_EQ(engine.OpenBlockCount(), 0u);
}

}  // namespace

namespace {

// Every cut and every one-byte change of good formulas compiles or fails
// with a position inside the text; what compiles runs, and every cut of a
// compiled image or of its code is refused rather than read past its end.
TEST(FormulaCompile, DamagedFormulasFailInsideTheirTextAndNeverOverrun) {
  const std::string good[] = {"SELECT Form = \"Main\" & @Begins(Title; \"M\")", "@If(a < 2; \"x\\\"y\"; -b * 3.5)",
                              "@Trim(@UpperCase(Name)) + \"!\"; SELECT @All"};
  // Mostly characters that mean something to the formula syntax, plus a zero byte and 0xFF, which
  // std::string carries like any other byte.
  const char replacements[] = {'(', ')', '"', '@', ';', '\\', '\0', '\xFF', '\n', '9'};
  MapFields fields({{"a", Number(1)}, {"b", Number(2)}, {"Title", Text("Main")}});
  auto check = [&](const std::string& text) {
    std::string code;
    FormulaError error = {};
    // A damaged formula may still be a valid one, so either result is accepted. A failure must
    // point inside the text and have a message; a success must also run.
    if (!CompileFormula(text, &code, &error)) {
      EXPECT_LE(size_t(error.Offset) + error.Length, text.size()) << text;
      EXPECT_NE(FormulaErrorText(error.Code), nullptr) << text;
      return;
    }
    FormulaOutcome outcome;
    NotesStatus status = EvaluateFormula(code, fields, 1, &outcome);
    EXPECT_TRUE(status == 0 || FormulaErrorText(status) != nullptr) << text;
    // A shortened piece of code passes here if it gives 0 or a status that has a text. The encoded
    // image at the end of the test is held to more: each cut of it must fail.
    for (size_t cut = 0; cut < code.size(); ++cut) {
      NotesStatus s = EvaluateFormula(code.substr(0, cut), fields, 1, &outcome);
      EXPECT_TRUE(s == 0 || FormulaErrorText(s) != nullptr);
    }
  };
  for (const std::string& formula : good) {
    // The bound includes formula.size(), so both the empty text and the undamaged formula go
    // through the check.
    for (size_t cut = 0; cut <= formula.size(); ++cut) check(formula.substr(0, cut));
    for (size_t i = 0; i < formula.size(); ++i)
      for (char r : replacements) {
        std::string changed = formula;
        changed[i] = r;
        check(changed);
      }
    FormulaImage image;
    image.Name = "$1";
    // The error argument may be null when the caller needs only success or failure.
    ASSERT_TRUE(CompileFormula(formula, &image.Code, nullptr));
    // The same code serves as main code and as a column, so the cuts below also fall inside the
    // column part of the image.
    image.Columns.push_back({"Col", image.Code});
    std::string bytes = EncodeFormula(image);
    FormulaImage decoded;
    ASSERT_TRUE(DecodeFormula(bytes, &decoded));
    // The bound leaves out bytes.size(), because the whole image is the one length that must
    // decode.
    for (size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(DecodeFormula(bytes.substr(0, cut), &decoded));
  }
}

}  // namespace
