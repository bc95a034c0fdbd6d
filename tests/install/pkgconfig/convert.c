/* Converts a romanised word to Unicode and compares two words through the C
 * API of an installed libtvx_didazo. */
#include <stdio.h>
#include <tvx_didazo.h>

int main(void) {
    char version[24];
    TvxGetAppVersion(version);
    printf("%s\n", version);

    unsigned short text[64];
    int length = TvxConvert("telugu", "ZAVUZORU", text, "UNICODE", 64);
    for (int i = 0; i < length; i++) printf("U+%04X ", text[i]);
    printf("\n");

    printf("%d\n", TvxCompare("amma", "ZAVUZORU", "Avu", "ZAVUZORU"));
    return 0;
}
