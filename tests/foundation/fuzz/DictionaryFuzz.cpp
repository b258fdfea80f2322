// Fuzz target of the dictionary reader and of Translate: any file text loads
// without crashing, and Translate keeps a text without carets as it is.
#include "foundation/UDict.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dm::fuzz::UseEmptyRoots();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    dm::DictLoadText(text);
    (void)dm::DictLanguageId();
    (void)dm::TranslateWhole(text.substr(0, 300));
    const std::string shown = dm::Translate(text);
    if (text.find('^') == std::string_view::npos && shown != text) std::abort();
    return 0;
}
