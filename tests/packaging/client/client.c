/* A program of someone else's, built against an installed ZefReader: it
 * opens a recording and prints the library's version. */
#include <stdio.h>
#include <string.h>

#include <zefreader.h>

int main(int argc, char **argv) {
    char version[64];
    FrameInfo info;
    int opened;

    if (zefReader_version(version, sizeof version) <= 0) {
        fprintf(stderr, "client: the library reports no version\n");
        return 1;
    }
    printf("ZefReader %s\n", version);
    if (argc < 2) return 0;

    /* A path that is no recording: the library says so instead of opening it. */
    memset(&info, 0, sizeof info);
    zefReader_initFrameInfo(&info, 0, NULL);
    opened = zefReader_loadZefFile(NULL, argv[1], -1, &info, 0);
    zefReader_closeZefFile(&info);
    printf("opened %s: %d\n", argv[1], opened);
    return 0;
}
