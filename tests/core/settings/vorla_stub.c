/* Stand-in for the Vorla library's daily job: leaves a mark where the test asks. */
#include <stdio.h>
#include <stdlib.h>

int NfcDailyRun(void)
{
    const char *path = getenv("VORLA_STUB_MARKER");
    if (path) {
        FILE *f = fopen(path, "a");
        if (f) {
            fputs("run\n", f);
            fclose(f);
        }
    }
    return 1;
}
