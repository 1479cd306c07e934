// The simulator's readers of request text: the Alipay post-back body, form items, percent
// escapes, Base64, the record file's UTF-8 repair and the page escapes, with the round trips they
// promise.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/Simulator.h"
#include "sim/Text.h"

static bool validUtf8(const std::string& s) {
  return sim::toValidUtf8(s) == s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  if (auto back = sim::decodeAlipayPostBack(text)) {
    // What was read writes back to the same body.
    std::string again =
        "resultCode=" + sim::base64Encode("resultStatus={" + back->resultStatus + "};memo={" +
                                          back->memo + "};result={" + back->result + "}");
    if (auto twice = sim::decodeAlipayPostBack(again);
        !twice || twice->resultStatus != back->resultStatus || twice->memo != back->memo ||
        twice->result != back->result)
      std::abort();
  }
  if (auto bytes = sim::base64Decode(text); bytes && sim::base64Encode(*bytes) != text)
    std::abort();
  if (sim::base64Decode(sim::base64Encode(text)) != text) std::abort();
  if (sim::percentDecode(sim::percentEncode(text), true) != text) std::abort();
  for (auto& [name, value] : sim::formItems(text)) (void)sim::formValue(text, name);
  if (!validUtf8(sim::toValidUtf8(text))) std::abort();
  // What the pages are written with can never end a literal, an attribute or the script.
  for (unsigned char c : sim::jsText(text))
    if (c < 0x20 || c == '\'' || c == '"' || c == '<' || c == '>' || c == '&') std::abort();
  for (char c : sim::htmlEscape(text))
    if (c == '<' || c == '>' || c == '"' || c == '\'') std::abort();
  return 0;
}
