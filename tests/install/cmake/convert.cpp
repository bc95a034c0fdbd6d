// Reads Unicode Telugu into the internal code, compares, puts date names
// back into English and looks up format names through the C++ API of an
// installed libtvx_didazo.
#include <cstdio>
#include <iostream>
#include <tvx_didazo.hpp>

namespace td = tvx_didazo;

int main() {
    const td::Converter toTvxCode(td::Format::Unicode, td::Format::TvxCode);
    for (unsigned char code : toTvxCode.ToNarrow(u"తెలుగు")) std::printf("%02X ", code);
    std::printf("\n");
    std::cout << td::Compare("Avu", td::Format::Zavuzoru, "amma", td::Format::Zavuzoru) << "\n";
    std::cout << td::ConvertDateNames("sOmavAraM", false) << "\n";
    std::cout << td::FormatName(td::ParseFormat("collcode").value()) << " "
              << td::ParseFormat("klingon").has_value() << "\n";
    try {
        td::Converter fromBraille(td::Format::Braille, td::Format::Unicode);
    } catch (const std::invalid_argument&) {
        std::cout << "BRAILLE cannot be read\n";
    }
    return 0;
}
