// The message tables: a message file read from bytes, then its texts
// looked up and their argument tokens filled from argument strings taken
// from the same input.
#include <cstdint>
#include <span>
#include <string>

#include "core/cliloc.h"
#include "core/wide_string.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Sandbox();
  fuzz::Input in(data, size);
  const uint8_t mode = in.U8();
  // A tab-separated argument string of UTF-16 units, ended by a 0 unit.
  std::u16string args;
  while (in.Left() >= 2 && args.size() < 300) {
    const char16_t unit = in.U16();
    if (unit == 0) break;
    args += unit;
  }
  CClilocTable table;
  table.LoadBytes(in.Rest());
  // Numbers seeds use, and numbers no file holds.
  for (int32_t number : {0, 1, 500000, 1000000, 3000015, -1}) {
    CWideString text;
    table.GetString(text, number, mode & 1);
    FormatClilocWithArgString(text, args.c_str(), number, mode & 2, false);
  }
  // A text of the input itself, filled with the arguments.
  std::u16string own;
  for (size_t i = 0; i + 1 < size && own.size() < 400; i += 2)
    own += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  CWideString text = CWideString::ConstructFromWide(own.c_str());
  FormatClilocWithArgString(text, args.c_str(), 1, mode & 4, false);
  CWideString list[3] = {CWideString::ConstructFromWide(args.c_str()),
                         CWideString::ConstructFromWide(u"~1_NAME~"),
                         CWideString::ConstructFromWide(u"#1044060")};
  CWideString again = CWideString::ConstructFromWide(own.c_str());
  FormatClilocText(again, list, 3, 2, mode & 8, false);
  fuzz::EndInput();
  return 0;
}
