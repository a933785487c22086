/* A host without Qt: places the bets given as its first argument (72-character records
 * joined, ASCII) through IPATBet in automatic mode with no window, and prints the code,
 * the figures and the marks. The account codes come from the environment. With "thread"
 * as its second argument it first calls from a worker thread, which the library refuses.
 * With "list" and a layout as its second and third arguments it instead passes a fixed
 * array to IPATDLLExecBetAuto, one element per character of the layout: "B" the next
 * record of the first argument, "e" an empty string, "n" NULL. */
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uchar.h>

#include <tolva.h>

static const char *Env(const char *name) {
    const char *value = getenv(name);
    return value ? value : "";
}

static void *CallFromWorker(void *text) {
    const char *records = text;
    char16_t bets[73];
    for (size_t i = 0; i <= 72; ++i)
        bets[i] = i < 72 ? (unsigned char)records[i] : 0;
    int32_t total = -1, remainCount = -1, result3 = -1, remainAmount = -1;
    char16_t *marks = NULL;
    int32_t code = IPATBet(NULL, Env("HOST_INETID"), Env("HOST_SUBSCRIBER"), Env("HOST_PIN"), Env("HOST_PARS"), bets, 1,
                           &total, &remainCount, &result3, &remainAmount, &marks);
    printf("worker code=%d total=%d marks=%s\n", code, total, marks ? "set" : "null");
    free(marks);
    return NULL;
}

/* The list export over a fixed array laid out as described above. */
static int PlaceList(const char *records, const char *layout) {
    size_t n = strlen(layout), next = 0, count = strlen(records) / 72;
    char *copies = malloc(count * 73 + 1);
    const char **bets = malloc((n ? n : 1) * sizeof(char *));
    if (!copies || !bets || n == 0)
        return 2;
    for (size_t i = 0; i < n; ++i) {
        if (layout[i] == 'B' && next < count) {
            char *record = copies + next * 73;
            memcpy(record, records + next * 72, 72);
            record[72] = 0;
            bets[i] = record;
            ++next;
        } else {
            bets[i] = layout[i] == 'n' ? NULL : "";
        }
    }
    int32_t total = -1, remainCount = -1, result3 = -1, remainAmount = -1;
    int32_t code = IPATDLLExecBetAuto(NULL, Env("HOST_INETID"), Env("HOST_SUBSCRIBER"), Env("HOST_PIN"), Env("HOST_PARS"),
                                      bets, (int32_t)n - 1, 0, 0, &total, &remainCount, &result3, &remainAmount);
    printf("list code=%d total=%d\n", code, total);
    fflush(stdout);
    free(bets);
    free(copies);
    return 0;
}

int main(int argc, char **argv) {
    if (argc < 2 || strlen(argv[1]) < 72)
        return 2;
    if (argc > 3 && strcmp(argv[2], "list") == 0)
        return PlaceList(argv[1], argv[3]);
    if (argc > 2 && strcmp(argv[2], "thread") == 0) {
        pthread_t worker;
        if (pthread_create(&worker, NULL, CallFromWorker, argv[1]) != 0 || pthread_join(worker, NULL) != 0)
            return 2;
    }
    size_t n = strlen(argv[1]);
    char16_t *bets = malloc((n + 1) * sizeof(char16_t));
    if (!bets)
        return 2;
    for (size_t i = 0; i <= n; ++i)
        bets[i] = (unsigned char)argv[1][i];
    int32_t total = -1, remainCount = -1, result3 = -1, remainAmount = -1;
    char16_t *marks = NULL;
    int32_t code = IPATBet(NULL, Env("HOST_INETID"), Env("HOST_SUBSCRIBER"), Env("HOST_PIN"), Env("HOST_PARS"), bets, 1,
                           &total, &remainCount, &result3, &remainAmount, &marks);
    free(bets);
    printf("code=%d total=%d remainCount=%d result3=%d remainAmount=%d marks=", code, total, remainCount, result3,
           remainAmount);
    for (char16_t *m = marks; m && *m; ++m)
        putchar((int)*m);
    putchar('\n');
    free(marks);

    /* A second call makes its own application object again. */
    bets = malloc(73 * sizeof(char16_t));
    if (!bets)
        return 2;
    for (size_t i = 0; i <= 72; ++i)
        bets[i] = i < 72 ? (unsigned char)argv[1][i] : 0;
    marks = NULL;
    code = IPATBet(NULL, Env("HOST_INETID"), Env("HOST_SUBSCRIBER"), Env("HOST_PIN"), Env("HOST_PARS"), bets, 1, &total,
                   &remainCount, &result3, &remainAmount, &marks);
    free(bets);
    printf("second code=%d total=%d marks=", code, total);
    for (char16_t *m = marks; m && *m; ++m)
        putchar((int)*m);
    putchar('\n');
    free(marks);

    char16_t *caption = NULL;
    IPATDLLGetErrorCaption(&caption, 0);
    printf("caption0=%s\n", caption && caption[0] == 0 ? "empty" : "other");
    free(caption);
    fflush(stdout);
    return 0;
}
