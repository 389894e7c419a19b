/* A C client of the library: the header compiles as C99 and the exports
 * behave from C as they do from C++. */
#include <stdio.h>
#include <string.h>

#include "zefreader.h"

/* Names the failed check on stderr and returns 1, which main hands straight back as the exit
   status, so the first failure ends the run. */
static int fail(const char *what) {
    fprintf(stderr, "c_api_smoke: %s\n", what);
    return 1;
}

int main(void) {
    char text[64];
    DisplaySettings s;
    FrameInfo info;

    if (sizeof(PicHeader) != 168 || sizeof(AudHeader) != 28 || sizeof(DisplaySettings) != 64)
        return fail("record sizes differ in C");
    /* The sizes compiled into the library must equal what the C compiler sees, or records passed
       across the boundary would be misread. */
    if (zefReader_getPicStructSize() != 168 || zefReader_getAudStructSize() != 28)
        return fail("struct sizes");

    zefReader_initLogger(NULL, ZEF_LOG_DEBUG);
    zefReader_setLogLevel(ZEF_LOG_DEBUG);
    /* Emptied before the failing load, so the message looked for below can only come from calls
       made after this point. */
    zefReader_clearLog();
    memset(&info, 0, sizeof info);
    zefReader_initFrameInfo(&info, 0, NULL);
    if (zefReader_loadZefFile(NULL, "/nonexistent/rec_001.zef", -1, &info, 0) != 0)
        return fail("a missing recording opened");
    zefReader_closeZefFile(&info);
    if (zefReader_readLog((int)sizeof text, text) <= 0 || strstr(text, "doesn't exist") == NULL)
        return fail("the missing recording was not logged");

    zefReader_setDisplaySettingsDefaults(&s);
    if (s.cam != 1 || s.duration != 2500 || s.speed != 1.0) return fail("display defaults");

    if (zefReader_version(text, sizeof text) <= 0) return fail("no version");
    printf("C client sees ZefReader %s\n", text);
    return 0;
}
