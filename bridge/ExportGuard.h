#pragma once
// The frame every export of the bridge runs in (in libtolva.so and in the program, which
// links the exports), so that an export is one small function:
//
//   int32_t IPATDLLSomething(void *Wnd, ...) noexcept {
//       return TolvaExport::Call(TolvaExport::Needs::Engine, [&]() -> int32_t {
//           auto engine = TolvaExport::NewEngine();
//           return engine->Something(TolvaExport::Owner(Wnd), ...);
//       });
//   }
//
// Call refuses a call that overlaps one in progress with kOverlap before anything is touched,
// makes the application object for the call when the host has none (only on the process's
// main thread), refuses a call from a thread other than the application's with -999,
// resolves the data folder anew for the call (and gives the host its folder back), and
// turns any exception into -999: nothing leaves an export.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>

class QWidget;
class TIPAT;

namespace TolvaExport {

// A call made while another is in progress (its own reason, captioned by GetErrorCaption).
constexpr int32_t kOverlap = -902;
constexpr int32_t kException = -999;
// A run whose bets could add up beyond what the 32-bit Total can hold.
constexpr int32_t kTotalTooLarge = -900;
// A bet list the run could not send whole (an empty element followed by a bet).
constexpr int32_t kBadList = -2004;

// What an export needs besides the overlap rule.
enum class Needs {
    Nothing,     // plain computation: no application object, any thread
    Application, // windows or message boxes: the application object on its own thread
    Engine,      // as Application, and a data folder that can be written
};

// A failure of the export frame itself (no application possible, wrong thread, no data
// folder, an unknown window): the export returns -999.
class TExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Body = int32_t (*)(void *context);
int32_t Run(Needs needs, Body body, void *context) noexcept;

// Runs f (a callable returning int32_t) in the frame. Allocates nothing itself.
template <class F>
int32_t Call(Needs needs, F &&f) noexcept {
    using Fn = std::remove_reference_t<F>;
    return Run(
        needs, [](void *c) -> int32_t { return (*static_cast<Fn *>(c))(); }, const_cast<void *>(static_cast<const void *>(&f)));
}

// True while an export runs (tests of the frame).
bool InCall();

// The session engine of this call (throws TExportError when the data folder cannot be
// written, so the export returns -999 instead of running blind).
std::unique_ptr<TIPAT> NewEngine();

// The caller's window: null stays null; anything that is not a widget of this application
// throws TExportError.
QWidget *Owner(void *wnd);

// An account code or bet in CP932 (null: "").
QString Code(const char *text);
// A NUL-terminated UTF-16 text (null: "").
QString Wide(const char16_t *text);
// The list of a pointer and the index of its last element (a null element: "").
QStringList List(const char *const *items, int32_t high);
// A malloc'ed NUL-terminated UTF-16 copy (null when out of memory).
char16_t *NewWide(const QString &text) noexcept;
// Writes value unless target is null.
inline void Out(int32_t *target, int32_t value) noexcept {
    if (target)
        *target = value;
}

// The arguments of a bet export, shared by its plain, Retry, Auto and AutoRetry forms.
struct TBetArgs {
    void *wnd;
    const char *inetId, *subscriberNo, *pin, *parsNo;
    const char *const *bets;
    int32_t high;
    bool autoMode;
    int32_t autoId1, autoId2;
    bool retry;
    int32_t retryCount;
    int32_t *total, *remainCount, *result3, *remainAmount;
};

// The engine's runs of one kind of bet: the plain one and its Retry form.
using BetRun = int (TIPAT::*)(QWidget *wnd, const QString &inetId, const QString &subscriberNo, const QString &pin,
                              const QString &parsNo, const QStringList &bets, int &total, int &remainCount,
                              int &result3, int &remainAmount);
using BetRetryRun = int (TIPAT::*)(QWidget *wnd, const QString &inetId, const QString &subscriberNo,
                                   const QString &pin, const QString &parsNo, const QStringList &bets, int retry,
                                   int &total, int &remainCount, int &result3, int &remainAmount);

// The most yen a record of the run can cost (the converters' MostAmount).
using AmountOf = qint64 (*)(const QString &record);
// True when the bets together cannot cost more than Total can hold.
bool FitsTotal(const QStringList &bets, AmountOf amountOf);

// A bet export in the frame: a list that could cost more than Total holds is refused with
// kTotalTooLarge (figures 0) before anything is sent; otherwise the four figures zeroed
// first, automatic mode set when asked, run (retryRun when args.retry is set) guarded (an
// exception that leaves it goes to the run log and the export returns -999), the figures
// written only after the run returned.
int32_t ExecBet(const TBetArgs &args, AmountOf amountOf, BetRun run, BetRetryRun retryRun) noexcept;

} // namespace TolvaExport
