#include "bridge/ExportGuard.h"

#include "bridge/UnitIPAT.h"
#include "platform/AppPaths.h"
#include "platform/QtTranslations.h"
#include "platform/Sjis.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <sys/syscall.h>
#include <unistd.h>

namespace TolvaExport {
namespace {

std::atomic<bool> gBusy{false};
bool gHandlersInstalled = false;

bool HaveDisplay() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The process's main thread: the one whose thread id is the process id.
bool OnMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

// For a host without an application object the library makes one for the call and frees it
// at the end. Qt's exit handlers run on the main thread and expect the objects of its
// application there, so such a host may call only from its main thread.
std::unique_ptr<QApplication> EnsureApplication() {
    std::unique_ptr<QApplication> own;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        if (!OnMainThread())
            throw TExportError("called from a thread other than the process's main thread");
        // Qt keeps argc and argv for the life of the object and takes out what it read.
        static int argc = 1;
        static char name[] = "tolva";
        static char platformOption[] = "-platform";
        static char offscreen[] = "offscreen";
        static char *argv[4];
        argv[0] = name;
        argv[1] = platformOption;
        argv[2] = offscreen;
        argv[3] = nullptr;
        // A host without a display (a script, a service) still gets its windows, unseen.
        argc = HaveDisplay() ? 1 : 3;
        if (argc == 1)
            argv[1] = nullptr;
        own = std::make_unique<QApplication>(argc, argv);
        QtTranslations::InstallJapanese(*own);
        app = own.get();
    }
    if (!qobject_cast<QApplication *>(app))
        throw TExportError("the host's application object has no windows");
    if (app->thread() != QThread::currentThread())
        throw TExportError("called from a thread other than the application's");
    if (!gHandlersInstalled) {
        Dialogs::InstallScreenHandlers();
        gHandlersInstalled = true;
    }
    return own;
}

class TBusy {
public:
    TBusy() = default;
    ~TBusy() { gBusy.store(false); }
    TBusy(const TBusy &) = delete;
    TBusy &operator=(const TBusy &) = delete;
};

// No state lives between calls: the data folder follows the environment of now for the
// call. A program that runs the bridge on its own platform layer gets its folder back.
class TAppDirScope {
public:
    TAppDirScope() = default;
    ~TAppDirScope() = default;
    TAppDirScope(const TAppDirScope &) = delete;
    TAppDirScope &operator=(const TAppDirScope &) = delete;
    void Resolve() {
        before_ = AppPaths::AppDir();
        set_ = true;
        AppPaths::SetAppDir(QString());
    }
    void Restore() {
        if (set_)
            AppPaths::SetAppDir(before_);
        set_ = false;
    }

private:
    QString before_;
    bool set_ = false;
};

// The stakes of a run add up to at most this (Total is a 32-bit out).
constexpr qint64 kMaxTotal = std::numeric_limits<int32_t>::max();

} // namespace

int32_t Run(Needs needs, Body body, void *context) noexcept {
    bool expected = false;
    if (!gBusy.compare_exchange_strong(expected, true))
        return kOverlap;
    TBusy busy;
    std::unique_ptr<QApplication> own;
    TAppDirScope appDir;
    try {
        if (needs != Needs::Nothing) {
            own = EnsureApplication();
            appDir.Resolve();
        }
        const int32_t code = body(context);
        appDir.Restore();
        own.reset();
        return code;
    } catch (...) {
        try {
            appDir.Restore();
            own.reset();
        } catch (...) {
        }
        return kException;
    }
}

bool InCall() { return gBusy.load(); }

std::unique_ptr<TIPAT> NewEngine() {
    const QString dir = AppPaths::AppDir();
    const QFileInfo info(dir);
    if (!info.isDir() || !info.isWritable() || !QDir().mkpath(dir + QStringLiteral("/IpatLog")))
        throw TExportError("the data folder cannot be written");
    return std::make_unique<TIPAT>();
}

QWidget *Owner(void *wnd) {
    if (!wnd)
        return nullptr;
    // Compared as addresses only: a handle that is not one of ours is never touched.
    for (QWidget *w : QApplication::allWidgets()) {
        if (static_cast<void *>(w) == wnd)
            return w;
    }
    throw TExportError("the window handle is not a window of this application");
}

QString Code(const char *text) { return text ? Sjis::DecodeLossy(QByteArray(text)) : QString(); }

QString Wide(const char16_t *text) { return text ? QString::fromUtf16(text) : QString(); }

QStringList List(const char *const *items, int32_t high) {
    QStringList list;
    if (!items || high < 0)
        return list;
    list.reserve(qsizetype(high) + 1);
    for (int64_t i = 0; i <= high; ++i)
        list.append(Code(items[i]));
    return list;
}

bool FitsTotal(const QStringList &bets, AmountOf amountOf) {
    qint64 sum = 0;
    for (const QString &bet : bets) {
        sum += amountOf(bet);
        if (sum > kMaxTotal)
            return false;
    }
    return true;
}

int32_t ExecBet(const TBetArgs &c, AmountOf amountOf, BetRun run, BetRetryRun retryRun) noexcept {
    return Call(Needs::Engine, [&]() -> int32_t {
        const QStringList bets = List(c.bets, c.high);
        const auto refuse = [&](int32_t code) {
            for (int32_t *out : {c.total, c.remainCount, c.result3, c.remainAmount})
                Out(out, 0);
            return code;
        };
        // An empty or null element inside the pages is an empty place of its page; a bet
        // past the pages is refused by the conversion before anything is sent.
        if (!FitsTotal(bets, amountOf))
            return refuse(kTotalTooLarge);
        QWidget *owner = Owner(c.wnd);
        auto engine = NewEngine();
        for (int32_t *out : {c.total, c.remainCount, c.result3, c.remainAmount})
            Out(out, 0);
        if (c.autoMode)
            engine->SetAutoMode(true, c.autoId1, c.autoId2);
        int total = 0, remainCount = 0, result3 = 0, remainAmount = 0;
        int code;
        try {
            TIPAT &ipat = *engine;
            code = c.retry ? (ipat.*retryRun)(owner, Code(c.inetId), Code(c.subscriberNo), Code(c.pin), Code(c.parsNo),
                                              bets, c.retryCount, total, remainCount, result3, remainAmount)
                           : (ipat.*run)(owner, Code(c.inetId), Code(c.subscriberNo), Code(c.pin), Code(c.parsNo), bets,
                                         total, remainCount, result3, remainAmount);
        } catch (const std::exception &e) {
            engine->WriteLog(QStringLiteral("投票実行で例外発生 …… ") + QString::fromUtf8(e.what()));
            return kException;
        }
        Out(c.total, total);
        Out(c.remainCount, remainCount);
        Out(c.result3, result3);
        Out(c.remainAmount, remainAmount);
        return code;
    });
}

char16_t *NewWide(const QString &text) noexcept {
    const size_t n = size_t(text.size());
    auto *out = static_cast<char16_t *>(std::malloc((n + 1) * sizeof(char16_t)));
    if (!out)
        return nullptr;
    if (n)
        std::memcpy(out, text.utf16(), n * sizeof(char16_t));
    out[n] = u'\0';
    return out;
}

} // namespace TolvaExport
