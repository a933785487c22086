// IPATDLLTest, IPATDLLGetName and IPATDLLGetErrorCaption: no engine.
#include "bridge/ExportGuard.h"
#include "bridge/UnitIpatFunction.h"
#include "bridge/tolva.h"
#include "platform/Sjis.h"
#include "platform/ui/Dialogs.h"

#include <QWidget>
#include <cstring>

extern "C" int32_t IPATDLLTest(void *Wnd) noexcept {
    using namespace TolvaExport;
    return Call(Needs::Application, [&]() -> int32_t {
        QWidget *owner = Owner(Wnd);
        if (!owner) {
            Dialogs::Warning(nullptr, QString(), QStringLiteral("引数に渡されたハンドルがZEROです"));
            return 0;
        }
        const QRect r = owner->frameGeometry();
        const QString crlf = QStringLiteral("\r\n");
        const QString text = QStringLiteral("呼び出し側EXEのフォーム情報") + crlf + crlf + QStringLiteral("ハンドル = ")
                             + QString::number(reinterpret_cast<quintptr>(Wnd)) + crlf + crlf
                             + QStringLiteral("TOP = %1").arg(r.top()) + crlf + QStringLiteral("LEFT = %1").arg(r.left())
                             + crlf + QStringLiteral("WIDTH = %1").arg(r.width()) + crlf
                             + QStringLiteral("HEIGHT = %1").arg(r.height());
        Dialogs::Information(owner, QString(), text);
        return 0;
    });
}

extern "C" int32_t IPATDLLGetName(char *Buffer, int32_t Size) noexcept {
    using namespace TolvaExport;
    return Call(Needs::Nothing, [&]() -> int32_t {
        const QByteArray name = Sjis::Encode(QStringLiteral("IPAT投票連携DLL"));
        if (Buffer && Size >= 1) {
            // Bytes are counted: a small buffer may cut a double-byte character in half.
            const size_t n = qMin(size_t(Size) - 1, size_t(name.size()));
            std::memcpy(Buffer, name.constData(), n);
            Buffer[n] = '\0';
        }
        return int32_t(name.size());
    });
}

extern "C" void IPATDLLGetErrorCaption(char16_t **Caption, int32_t Code) noexcept {
    using namespace TolvaExport;
    if (!Caption)
        return;
    char16_t *made = nullptr;
    const int32_t rc = Call(Needs::Nothing, [&]() -> int32_t {
        made = NewWide(GetErrorCaption(Code));
        return made ? 0 : kException;
    });
    // A refused (overlapping) call and a failure both give a null caption: the caller never
    // keeps a pointer it may already have freed.
    *Caption = rc == 0 ? made : nullptr;
}
