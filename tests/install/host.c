/* A small C host of the installed library: built with `pkg-config --cflags --libs tolva`, it
 * asks the library for its name and for the caption of a result code, and says what it got. */
#include <stdio.h>
#include <stdlib.h>

#include <tolva.h>

int main(void) {
    char name[64] = {0};
    const int32_t length = IPATDLLGetName(name, (int32_t)sizeof name);
    char16_t *caption = NULL;
    IPATDLLGetErrorCaption(&caption, -TOLVA_REASON_GENERAL);
    size_t units = 0;
    while (caption && caption[units])
        ++units;
    printf("name %d bytes, caption %zu units\n", (int)length, units);
    free(caption);
    return length == 15 && units > 0 ? 0 : 1;
}
