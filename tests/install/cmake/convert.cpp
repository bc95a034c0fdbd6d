// Converts, compares and renames date words through the C++ API of an
// installed libtvx_didazo.
#include <cstdio>
#include <iostream>
#include <tvx_didazo.hpp>

namespace td = tvx_didazo;

int main() {
    const std::u16string telugu =
        td::ConvertToWide(td::Format::Zavuzoru, "telugu", td::Format::Unicode);
    for (char16_t unit : telugu) std::printf("U+%04X ", static_cast<unsigned>(unit));
    std::printf("\n");
    std::cout << td::ConvertToNarrow(td::Format::Unicode, telugu, td::Format::Zavuzoru) << "\n";

    td::Properties nemeth;
    nemeth.Set("TVX_KEY_BRL_NEMETH", "TRUE");
    const td::Converter braille(td::Format::Zavuzoru, td::Format::Braille, nemeth);
    std::cout << braille.ToNarrow("2018") << "\n";

    std::cout << td::Compare(u"అమ్మ", td::Format::Unicode, "Avu", td::Format::Zavuzoru) << "\n";
    std::cout << td::ConvertDateNames("Monday, 5 March 2018", true) << "\n";
    std::cout << (td::ParseFormat("iso15919") == td::Format::Iso15919 ? "ISO15919" : "?") << "\n";
    return 0;
}
