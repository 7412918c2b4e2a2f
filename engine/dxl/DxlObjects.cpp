/*
 * Follows the elements of an object by a stack of open names and builds an attached file from
 * them. Begin comes first, then Start, Text and End in document order, then Take. The first thing
 * that does not fit stays in Problem_; after it End decodes nothing and Take fails with that
 * reason.
 */
#include "engine/dxl/DxlObjects.h"

#include <charconv>

#include "engine/dxl/DxlValues.h"

void DxlObjectReader::Begin() {
  *this = DxlObjectReader();
  // The object's own start must not go through Start as well: it would be refused as an object
  // within an object.
  Path_.push_back("object");
}

void DxlObjectReader::Unrepresented(const std::string& why) {
  if (Problem_.empty()) Problem_ = why;
}

void DxlObjectReader::Start(std::string_view name, const Attributes& attributes) {
  const std::string parent = Path_.empty() ? std::string() : Path_.back();
  Path_.emplace_back(name);
  Text_.clear();
  // A second file fails this test and falls through to the refusal at the end.
  if (parent == "object" && name == "file" && !HasFile_) {
    HasFile_ = true;
    for (const auto& [key, value] : attributes) {
      if (key == "name") {
        File_.Name = value;
      } else if ((key == "compression" || key == "encoding") && value != "none") {
        Unrepresented("a file of " + key + " '" + value + "'");
      } else if (key == "size") {
        // The whole value must be digits: "12x" stops before the x and is refused.
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), Size_);
        HasSize_ = error == std::errc() && end == value.data() + value.size();
        if (!HasSize_) Unrepresented("a file size '" + value + "'");
      }
    }
    if (File_.Name.empty()) Unrepresented("a file without a name");
    return;
  }
  if (parent == "file" && (name == "created" || name == "modified" || name == "filedata")) return;
  if ((parent == "created" || parent == "modified") && name == "datetime") return;
  Unrepresented("<" + std::string(name) + "> in <" + parent + ">");
}

void DxlObjectReader::Text(std::string_view text) {
  // Text elsewhere, such as indentation between elements, is dropped; pieces of one text are
  // joined until End reads them.
  if (!Path_.empty() && (Path_.back() == "datetime" || Path_.back() == "filedata")) Text_ += text;
}

void DxlObjectReader::End() {
  if (Path_.empty()) return;
  const std::string name = Path_.back();
  Path_.pop_back();
  const std::string parent = Path_.empty() ? std::string() : Path_.back();
  if (!Problem_.empty()) return;
  if (name == "filedata" && parent == "file") {
    if (HasData_ || !DecodeBase64(Text_, &File_.Data)) Unrepresented("file data that is not one piece of base64");
    HasData_ = true;
  } else if (name == "datetime" && (parent == "created" || parent == "modified")) {
    if (!ParseDxlDateTime(Text_, parent == "created" ? &File_.Created : &File_.Modified))
      Unrepresented("a file time '" + Text_.substr(0, 40) + "'");
  }
  Text_.clear();
}

bool DxlObjectReader::Take(std::vector<unsigned char>* value, std::string* problem) {
  if (!HasFile_) Unrepresented("an object that holds no file");
  if (HasFile_ && !HasData_) Unrepresented("a file without its data");
  // Checked only when a size was given: size 5 with four decoded bytes is refused.
  if (HasSize_ && Size_ != File_.Data.size()) Unrepresented("a file whose data is not of its size");
  if (Problem_.empty()) {
    *value = store::EncodeFileObject(File_);
    if (value->empty()) Unrepresented("a file too large for an item");
  }
  if (!Problem_.empty()) {
    *problem = Problem_;
    return false;
  }
  return true;
}
