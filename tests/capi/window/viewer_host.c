/* A host program that shows one PDF in the preview window, linked against
 * the shared library as a host is, so the library finds its window module
 * beside itself. Usage: viewer_host FILE. Prints the result of vwrShowFileW
 * (and the reason of a refusal) and exits 0 when the window was shown. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zorva.h>

/* UTF-8 to zero-terminated UTF-16; null for malformed text. */
static uint16_t* Utf16(const char* s) {
    const size_t n = strlen(s);
    uint16_t* out = (uint16_t*)malloc((n + 1) * sizeof(uint16_t));
    size_t k = 0;
    if (!out) return NULL;
    for (size_t i = 0; i < n;) {
        const unsigned char c = (unsigned char)s[i];
        unsigned long cp;
        size_t len;
        if (c < 0x80) cp = c, len = 1;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, len = 2;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, len = 3;
        else if ((c & 0xF8) == 0xF0) cp = c & 0x07, len = 4;
        else break;
        if (i + len > n) break;
        for (size_t j = 1; j < len; ++j) cp = (cp << 6) | ((unsigned char)s[i + j] & 0x3F);
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out[k++] = (uint16_t)(0xD800 + (cp >> 10));
            out[k++] = (uint16_t)(0xDC00 + (cp & 0x3FF));
        } else {
            out[k++] = (uint16_t)cp;
        }
    }
    out[k] = 0;
    return out;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: viewer_host FILE\n");
        return 2;
    }
    uint16_t* path = Utf16(argv[1]);
    if (!path) return 2;
    const int32_t shown = vwrShowFileW(path, NULL);
    free(path);
    printf("%d\n", (int)shown);
    if (shown != -1) {
        const char* why = pdfGetErrorMessage(NULL);
        printf("%s\n", why ? why : "");
    }
    return shown == -1 ? 0 : 1;
}
