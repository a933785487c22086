/* tolva: the IPAT betting bridge (libtolva.so.1; build against it with
 * `pkg-config --cflags --libs tolva`).
 *
 * Sixteen functions with C linkage; no other name of the library is visible. Every call is
 * self-contained: it builds one session engine, runs one operation on the caller's thread,
 * frees everything and returns a result code (0 success, negative failure; the caption of a
 * code comes from IPATDLLGetErrorCaption). Only files survive a call: the session cache
 * tolvasetting.ini (a later call of the same account reuses the site's session until 19:00;
 * a vote or WIN5 call keeps its session after its pages also when the site refused a page
 * (803, 804, 805, 899), a placed page was not logged (897) or a page was closed unsent (901),
 * but not after a page it did not recognise (900, 003), 898 or 999: the next call then
 * logs in or passes the menu again), the run logs "IpatLog/Ipat<yyyymmdd_hhnnss>.txt" and the vote logs in
 * "TohyoLog", and, for the calls that write vote logs (IPATDLLExecBet* and the WIN5 family), a
 * record "IpatLog/sending-<time>-<process id>-<n>.jnl" of each page written before its send
 * (page, bets, amount, the INET-ID masked as "ABC*****" and the vote-log records the page logs
 * if it was bought; no account code), under a name no other writer takes, and removed once
 * its result is read and logged; one that is left (the host ended, or the outcome stayed
 * unknown) is named in the run log of every later call, never resent, and listed by the
 * Hanarei program's start for the user to settle (bought: its records are logged once; not
 * bought: nothing is; either way it moves to "IpatLog/settled/"): check those bets on IPAT's
 * inquiry page. A record of a page whose bets were placed holds their vote-log records,
 * noted before any lock is waited for: the next logging call writes them to the vote log when
 * they are not there yet (never twice) and removes the record; when the vote log can no longer
 * tell whether they are there (it was shortened, removed or replaced since) they are never
 * written again by themselves, and the record stays for the user. A record that cannot be
 * read (not a regular file, too large, not a record) is moved to "IpatLog/unreadable/" once
 * and named in that call's run log. A record belongs to the process that sends its page:
 * from before the record is written until the page is logged, kept for the next call or left
 * for the user, that process holds an advisory lock on "<record>.lock" beside it, and no
 * other host, call or Hanarei start lists, settles, names or moves a record so held (a
 * host killed meanwhile lets it go with its process; the next start then lists the page).
 * A record keeps in place, in a byte that needs no room on the disk, that the page's result
 * page was read and listed every bet as placed: such a page counts as bought even when its
 * records could not be noted (a full disk): the next logging call logs them once, and
 * Hanarei's start lists it as bought and logs it whatever the answer. Two hosts of the same
 * second share one run log, each entry whole. The vote logs' writers and the program's
 * history share "TohyoLog" under an advisory lock ("TohyoLog/tohyolog.lock";
 * "IpatLog/ipatlog.lock" for the records, taken before the vote logs' lock, never after it).
 * One call waits for these locks 30 s at most in all, however many it takes; while it waits
 * the confirmation window says which folder it waits for and keeps painting. All are in the data folder: $HANAREI_HOME when set, else the host program's folder
 * when writable, else $XDG_DATA_HOME/Hanarei (the same as the Hanarei program). The bridge's
 * settings are in tolva.ini in that folder. $HANAREI_NOW ("yyyy-MM-dd HH:mm:ss") fixes the
 * clock as it does for Hanarei.
 *
 * Arguments:
 * - Wnd: the caller's top-level window (a QWidget* of the caller's QApplication) or NULL. It
 *   owns every window the library opens during the call, and the confirmation window is
 *   centred over it. With NULL the windows are centred on the screen and nothing waits for a
 *   placement. A Wnd that is no widget of the running application is refused with -999.
 * - Account codes: NUL-terminated CP932 strings in the order INET-ID (8 characters),
 *   subscriber number (8), PIN (4), P-ARS number (4). NULL counts as "".
 * - Bet lists: an array of NUL-terminated CP932 strings given as the pointer to its first
 *   element and the index of its last element (number of elements minus 1); a NULL element
 *   counts as "". Bets go 50 to a page in array order, each in the place of its element;
 *   the pages are those the leading run of bets fills (it ends at the first element that is
 *   not a whole bet record: 72 characters, 107 for WIN5). An empty or NULL element inside
 *   those pages is an empty place that buys nothing, so a fixed array may hold empty slots
 *   between and after its bets; a bet past those pages is refused (-2900) before anything
 *   is sent.
 * - Wide strings are UTF-16 (char16_t), NUL-terminated; NULL counts as "".
 * - Out integers (int32_t*): NULL means "skip this value".
 *
 * Memory: everything passed in stays the caller's and is only read (out integers written).
 * A wide string the library hands back (Marks of IPATBet, Caption of IPATDLLGetErrorCaption)
 * is allocated with malloc and must be freed by the caller with free(). The library never
 * frees what the target held before; it overwrites the pointer.
 *
 * Threads and calls: call on the thread that owns the application object. A host without one
 * (a C program, a script) must call from the process's main thread: the library then makes
 * its own application object for each call (offscreen when there is no display) and frees it
 * before the call returns, so nothing of Qt outlives the call. A call from any other thread
 * returns -999 before anything is sent. Calls must not overlap: a call made while another is
 * in progress (for example from the caller's message handler while a window of the library
 * is open) returns -902 and changes nothing (IPATDLLGetErrorCaption then sets *Caption to
 * NULL). No exception leaves an export: any failure the library did not expect, the creation
 * of the engine included, returns -999.
 *
 * Result codes. 0 is success; a failure is the negative of SSPPRRR, where SS is the screen of
 * the confirmation window (31 bets posted, 32 total sent, 33 result page, 39 other; 00 none),
 * PP the step (01 account codes, 02 bet conversion, 11 top page, 12 login, 13 notice page,
 * 14 bet-input page, inquiry menu, WIN5 pages or deposit page, 22 balance page; 00 none) and
 * RRR the reason. IPATDLLGetErrorCaption captions every code. Codes a host can get:
 *   -4        IPATBet: no complete 72-character record, or more than 50
 *   -900      a run whose bets could cost more than Total can hold (2,147,483,647 yen),
 *             refused before anything is sent (the out integers 0)
 *   -902      an overlapping call (see above)
 *   -999      the call's frame failed: wrong thread, unknown Wnd, a data folder that cannot
 *             be written, or an unexpected exception
 *   -2004     IPATDLLExecBetStr: no item, more than 2700, or an item that is not 72
 *             characters
 *   -1900     an account code of the wrong length
 *   -2001     no valid bet record; -2900 a record the site's code cannot carry (wrong
 *             length, a value beyond its field, a copied position that is not an ASCII digit
 *             or upper-case letter, a bet past the pages of the leading records); -2999 a
 *             field that is not a number, or more than 2700 bets
 *   -11xxx, -12xxx, -13xxx, -14xxx, -22xxx  a site page of that step failed: RRR 002 time
 *             limit, 003 page not recognised, 005 top page not recognised, 011 login
 *             refused, 900 general, 901 cancelled in the access window, 999 exception;
 *             nothing of the run was sent
 *   -31xxxxx, -32xxxxx, -33xxxxx, -39xxxxx  the confirmation window of that screen: RRR 803
 *             purchase limit, 804 bet count limit, 805 all closed, 899 refused by the site,
 *             900 general, 901 closed without sending (-3100901: the user closed the page of
 *             bets), 898 outcome unknown (-3200898, -3300898: the total was sent but its
 *             result could not be read; the marks hold "?"), 897 placed but not logged
 *             (-3300897, the logging exports only: the site placed the page's bets, Total
 *             and the remaining figures count them, but they could not be written to the
 *             vote log now, for example a read-only or full TohyoLog, or a lock of
 *             TohyoLog or IpatLog held by another writer past what is left of the call's
 *             one wait of 30 s; the page's record "IpatLog/sending-*.jnl" keeps them noted
 *             (or, the disk full, keeps that the site placed the whole page) and the next
 *             call of a logging export writes them to the vote log once, before its own
 *             send; a placed page whose records cannot even be kept, or whose append was
 *             torn part-way, answers 898 instead and stays open for the user), 999 exception
 * A -3200xxx or -3300xxx code other than 897 and 898 means the site answered and refused the
 * page.
 * After 898 check the IPAT inquiry page before betting again: the bets may have been placed.
 *
 * Codes returned by the exports themselves are -4, -900, -902, -999 and -2004 (see above).
 * The marks of IPATBet hold one character per record: "0" placed, "1" not placed, "?"
 * outcome unknown (the page was sent but its result could not be read: check the IPAT
 * inquiry page before betting again).
 */
#ifndef TOLVA_H
#define TOLVA_H

#include <stdint.h>
#include <uchar.h>

#ifdef __cplusplus
#define TOLVA_NOEXCEPT noexcept
extern "C" {
#else
#define TOLVA_NOEXCEPT
#endif

#define TOLVA_EXPORT __attribute__((visibility("default")))

/* The parts of a result code (see "Result codes" above). With m the code's magnitude and
 * d = m % TOLVA_CODE_DIGITS (SSPPRRR):
 *   SS  = d / TOLVA_CODE_SCREEN_UNIT
 *   PP  = d / TOLVA_CODE_STEP_UNIT % TOLVA_CODE_STEP_SPAN
 *   RRR = d % TOLVA_CODE_REASON_SPAN
 * and the values of the parts that a host may act on. */
#define TOLVA_CODE_DIGITS 10000000
#define TOLVA_CODE_SCREEN_UNIT 100000
#define TOLVA_CODE_STEP_UNIT 1000
#define TOLVA_CODE_STEP_SPAN 100
#define TOLVA_CODE_REASON_SPAN 1000

#define TOLVA_SCREEN_NONE 0          /* no confirmation window */
#define TOLVA_SCREEN_BETS 31         /* bets posted */
#define TOLVA_SCREEN_TOTAL 32        /* total sent */
#define TOLVA_SCREEN_RESULT 33       /* result page */
#define TOLVA_SCREEN_OTHER 39

#define TOLVA_STEP_NONE 0
#define TOLVA_STEP_ACCOUNT_CODES 1
#define TOLVA_STEP_BET_CONVERSION 2
#define TOLVA_STEP_TOP_PAGE 11       /* the first step on the site */
#define TOLVA_STEP_LOGIN 12
#define TOLVA_STEP_NOTICE_PAGE 13
#define TOLVA_STEP_MENU_PAGE 14      /* bet input, inquiry menu, WIN5 or deposit page */
#define TOLVA_STEP_BALANCE_PAGE 22

#define TOLVA_REASON_NO_DATA 1       /* a parameter without data */
#define TOLVA_REASON_TIME_LIMIT 2
#define TOLVA_REASON_PAGE_UNKNOWN 3
#define TOLVA_REASON_BAD_PARAMETER 4
#define TOLVA_REASON_TOP_PAGE_UNKNOWN 5
#define TOLVA_REASON_LOGIN_REFUSED 11
#define TOLVA_REASON_PURCHASE_LIMIT 803
#define TOLVA_REASON_BET_COUNT_LIMIT 804
#define TOLVA_REASON_ALL_CLOSED 805
#define TOLVA_REASON_CLOSED_OR_CANCELLED 891 /* some bets closed or withdrawn */
#define TOLVA_REASON_PLACED_NOT_LOGGED 897
#define TOLVA_REASON_OUTCOME_UNKNOWN 898
#define TOLVA_REASON_SITE_REFUSED 899
#define TOLVA_REASON_GENERAL 900
#define TOLVA_REASON_CANCELLED 901
#define TOLVA_REASON_OVERLAPPING_CALL 902
#define TOLVA_REASON_EXCEPTION 999

/* 16: a message box with the caller's window position (a warning for NULL). Returns 0. */
TOLVA_EXPORT int32_t IPATDLLTest(void *Wnd) TOLVA_NOEXCEPT;

/* 15: copies the first Size - 1 bytes of the library's CP932 name and a NUL into Buffer
 * (nothing for Size < 1 or a NULL Buffer); returns the name's full length in bytes (15). */
TOLVA_EXPORT int32_t IPATDLLGetName(char *Buffer, int32_t Size) TOLVA_NOEXCEPT;

/* 14 to 11: places 72-character bet records (up to 2700), the user confirming each page in
 * the confirmation window; the Auto variants confirm by themselves and tag the vote log with
 * the two ids; the Retry variants resend a refused page that was never sent up to Retry
 * times. Out: the confirmed total in yen, the remaining count, 0, the remaining amount. */
TOLVA_EXPORT int32_t IPATDLLExecBet(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                    const char *ParsNo, const char *const *Bets, int32_t BetsHigh, int32_t *Total,
                                    int32_t *RemainCount, int32_t *Result3, int32_t *RemainAmount) TOLVA_NOEXCEPT;
TOLVA_EXPORT int32_t IPATDLLExecBetRetry(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                         const char *ParsNo, const char *const *Bets, int32_t BetsHigh, int32_t Retry,
                                         int32_t *Total, int32_t *RemainCount, int32_t *Result3,
                                         int32_t *RemainAmount) TOLVA_NOEXCEPT;
TOLVA_EXPORT int32_t IPATDLLExecBetAuto(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                        const char *ParsNo, const char *const *Bets, int32_t BetsHigh, int32_t AutoId1,
                                        int32_t AutoId2, int32_t *Total, int32_t *RemainCount, int32_t *Result3,
                                        int32_t *RemainAmount) TOLVA_NOEXCEPT;
TOLVA_EXPORT int32_t IPATDLLExecBetAutoRetry(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                             const char *ParsNo, const char *const *Bets, int32_t BetsHigh,
                                             int32_t AutoId1, int32_t AutoId2, int32_t Retry, int32_t *Total,
                                             int32_t *RemainCount, int32_t *Result3,
                                             int32_t *RemainAmount) TOLVA_NOEXCEPT;

/* 10: places one batch of up to 50 records given as one wide string of 72-character records
 * joined without separator (a trailing partial record is ignored). Mode 1 confirms by
 * itself. Writes no vote log. Marks (when given) is set to NULL first, then to a malloc'ed
 * string of one mark per record. On -4 the out integers are left as they were. */
TOLVA_EXPORT int32_t IPATBet(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                             const char *ParsNo, const char16_t *Bets, int32_t Mode, int32_t *Total,
                             int32_t *RemainCount, int32_t *Result3, int32_t *RemainAmount,
                             char16_t **Marks) TOLVA_NOEXCEPT;

/* 9 to 6: WIN5 bets (107-character records), arguments as ordinals 14 to 11. */
TOLVA_EXPORT int32_t IPATDLLExecWin5Bet(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                        const char *ParsNo, const char *const *Bets, int32_t BetsHigh, int32_t *Total,
                                        int32_t *RemainCount, int32_t *Result3, int32_t *RemainAmount) TOLVA_NOEXCEPT;
TOLVA_EXPORT int32_t IPATDLLExecWin5BetRetry(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                             const char *ParsNo, const char *const *Bets, int32_t BetsHigh,
                                             int32_t Retry, int32_t *Total, int32_t *RemainCount, int32_t *Result3,
                                             int32_t *RemainAmount) TOLVA_NOEXCEPT;
TOLVA_EXPORT int32_t IPATDLLExecWin5BetAuto(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                            const char *ParsNo, const char *const *Bets, int32_t BetsHigh,
                                            int32_t AutoId1, int32_t AutoId2, int32_t *Total, int32_t *RemainCount,
                                            int32_t *Result3, int32_t *RemainAmount) TOLVA_NOEXCEPT;
TOLVA_EXPORT int32_t IPATDLLExecWin5BetAutoRetry(void *Wnd, const char *InetId, const char *SubscriberNo,
                                                 const char *Pin, const char *ParsNo, const char *const *Bets,
                                                 int32_t BetsHigh, int32_t AutoId1, int32_t AutoId2, int32_t Retry,
                                                 int32_t *Total, int32_t *RemainCount, int32_t *Result3,
                                                 int32_t *RemainAmount) TOLVA_NOEXCEPT;

/* 5: bets as one NUL-terminated comma text of 72-character records (up to 2700); Mode 1
 * confirms by itself (vote-log tag without ids). */
TOLVA_EXPORT int32_t IPATDLLExecBetStr(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                       const char *ParsNo, const char *Bets, int32_t Mode, int32_t *Total,
                                       int32_t *RemainCount, int32_t *Result3, int32_t *RemainAmount) TOLVA_NOEXCEPT;

/* 4: logs in and opens the IPAT inquiry menu in the library's browse window. */
TOLVA_EXPORT int32_t IPATDLLBrowseShokai(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                         const char *ParsNo) TOLVA_NOEXCEPT;

/* 3: reads the balance page: purchase limit, today's purchases, today's payouts,
 * purchasable count and purchasable bets, each in its own out value (0 unless the call
 * returns 0). */
TOLVA_EXPORT int32_t IPATDLLGetZandaka(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                       const char *ParsNo, int32_t *PurchaseLimit, int32_t *DayPurchase,
                                       int32_t *DayPayout, int32_t *PurchasableCount,
                                       int32_t *PurchasableBets) TOLVA_NOEXCEPT;

/* 2: logs in and shows the instant-deposit page in the library's window. */
TOLVA_EXPORT int32_t IPATDLLSokuPatNyukin(void *Wnd, const char *InetId, const char *SubscriberNo, const char *Pin,
                                          const char *ParsNo) TOLVA_NOEXCEPT;

/* 1: sets *Caption (when Caption is not NULL) to a malloc'ed caption of Code: an empty
 * string for 0; NULL when the caption could not be made or the call overlaps another.
 * A caption is a head line followed, each after CR LF, by the line of the screen (none for
 * 00), of the step (none for 00) and of the reason. Their Japanese texts never change,
 * so a host may compare them; the steps no call of this library reports (03, 15,
 * 16, 17, 21) keep their lines as well. */
TOLVA_EXPORT void IPATDLLGetErrorCaption(char16_t **Caption, int32_t Code) TOLVA_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#undef TOLVA_NOEXCEPT

#endif
