/*
 * Calls the betting bridge's exported functions and converts between Qt strings and the raw
 * buffers they use. Codes go in as byte strings and bets as UTF-16; marks and captions come back
 * as allocated UTF-16 text, which is copied and then freed here. During a bet, a hook also passes
 * the result page's figures on before the call returns.
 */
#include "desk/vote/ClassTolvaPort.h"

#include "bridge/UnitIPAT.h"
#include "bridge/tolva.h"
#include "data/ClassConfig.h"
#include "platform/Sjis.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <cstdlib>

namespace {

// A code as the bridge takes it: NUL-terminated CP932, empty never null.
QByteArray CodeBytes(const QString &code) { return Sjis::EncodeLossy(code); }

// Clicks and key presses stay queued, so no user command starts from inside this call.
void PumpOnce() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

} // namespace

int ExecIpatBet(void *owner, const TIpatCodes &codes, const QString &bets, int mode, TIpatBetResult &result) {
    result = TIpatBetResult();
    // Named locals, because the constData pointers must stay valid for the whole bridge call.
    const QByteArray inetId = CodeBytes(codes.InetId), subscriber = CodeBytes(codes.KanyushaNo),
                     pin = CodeBytes(codes.AnshoNo), pars = CodeBytes(codes.ParsNo);
    int32_t total = 0, remainCount = 0, result3 = 0, remainAmount = 0;
    char16_t *marks = nullptr;
    const int32_t code = IPATBet(owner, inetId.constData(), subscriber.constData(), pin.constData(), pars.constData(),
                                 reinterpret_cast<const char16_t *>(bets.utf16()), mode, &total, &remainCount, &result3,
                                 &remainAmount, &marks);
    result.Code = code;
    result.Total = total;
    result.RemainCount = remainCount;
    result.Result3 = result3;
    result.RemainAmount = remainAmount;
    // The bridge may leave marks null; Marks then stays empty.
    if (marks) {
        result.Marks = QString::fromUtf16(marks);
        std::free(marks);
    }
    PumpOnce(); // the bridge's windows have just closed
    return code;
}

TIpatBetResult TTolvaIpatPort::IpatBet(const TIpatCodes &codes, const QString &bets, int mode) {
    // The bridge runs in this process: what its result page said is passed on at once.
    TIPAT::SetResultReadHook([this](int total, const QString &marks) {
        TIpatBetResult soFar;
        soFar.Total = total;
        soFar.Marks = marks;
        ResultRead(soFar);
    });
    // The hook captures this, so it is removed on every way out, also when the call throws.
    const auto unhook = qScopeGuard([] { TIPAT::SetResultReadHook({}); });
    TIpatBetResult r;
    ExecIpatBet(owner_ ? owner_() : nullptr, codes, bets, mode, r);
    return r;
}

int TTolvaIpatPort::SokuPatNyukin(const TIpatCodes &codes) {
    const QByteArray inetId = CodeBytes(codes.InetId), subscriber = CodeBytes(codes.KanyushaNo),
                     pin = CodeBytes(codes.AnshoNo), pars = CodeBytes(codes.ParsNo);
    return IPATDLLSokuPatNyukin(owner_ ? owner_() : nullptr, inetId.constData(), subscriber.constData(), pin.constData(),
                                pars.constData());
}

QString TTolvaIpatPort::ErrorCaption(int code) {
    char16_t *caption = nullptr;
    IPATDLLGetErrorCaption(&caption, code);
    // A null caption becomes an empty string, which the port's interface defines as having none.
    if (!caption)
        return QString();
    const QString text = QString::fromUtf16(caption);
    std::free(caption);
    return text;
}
