// Reads an item's <object> as the parser keeps it as DXL text, element by
// element, and makes an attached file of it when it is one:
//   <object><file name='N' compression='none' encoding='none' size='S' ...>
//     <created><datetime>..</datetime></created>
//     <modified><datetime>..</datetime></modified>
//     <filedata>base64</filedata></file></object>
// Anything else in it (another kind of object, a compressed file) is not
// represented; the parser then keeps the DXL text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/store/FileObject.h"

class DxlObjectReader {
 public:
  using Attributes = std::vector<std::pair<std::string, std::string>>;

  // Starts with the <object> element.
  void Begin();
  void Start(std::string_view name, const Attributes& attributes);
  void Text(std::string_view text);
  void End();
  // After the <object> ended: the "$FILE" value, or false with why it is not one.
  bool Take(std::vector<unsigned char>* value, std::string* problem);

 private:
  void Unrepresented(const std::string& why);

  std::vector<std::string> Path_;
  std::string Text_;
  store::FileObject File_;
  bool HasFile_ = false;
  bool HasData_ = false;
  bool HasSize_ = false;
  uint64_t Size_ = 0;
  std::string Problem_;
};
