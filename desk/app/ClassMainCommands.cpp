/*
 * Turns program state and settings into enabled flags, message texts and a checked address, each
 * function working from its arguments without keeping state.
 */
#include "desk/app/ClassMainCommands.h"

#include <QDir>

#include "data/UnitGeneral.h"

namespace MainCommands {

TCommandState CommandState(bool checked, bool jv, bool nv, bool busy, bool voting) {
    TCommandState s;
    const bool free = !busy;
    s.JvLinkProperties = checked && jv && free;
    s.SokupatNyukin = checked && jv && free;
    s.NvLinkProperties = checked && nv && free;
    s.RakutenNyukin = checked && nv && free;
    // The account dialogs wait for a vote, not for the busy state; the other commands do the
    // reverse.
    s.RakutenNinshoCode = checked && nv && !voting;
    s.IpatNinshoCode = !voting;
    s.OptionSetting = free;
    s.Refresh = free;
    return s;
}

QString RefreshMessage(bool recount, int wording) {
    const QString head = recount ? QStringLiteral("記念勝利へのカウントダウンを変更したので再集計")
                                 : QStringLiteral("最新情報の取得と集計を開始");
    return head + GetGobiShimasu(wording) + QStringLiteral("\r\nしばらくお待ち") + GetGobiKudasai(wording);
}

QString LockWaitMessage(const QString &folder, qint64 waitedMs) {
    return QStringLiteral("他のプログラムが %1 を使用中のため、終わるのを待っています（%2秒）")
        .arg(QDir::toNativeSeparators(folder))
        .arg(waitedMs / 1000);
}

QUrl WebAddress(const QString &setting, const QString &appDir) {
    const QString text = setting.trimmed();
    if (text.isEmpty())
        return QUrl();
    // Strict parsing makes a malformed address invalid instead of repairing it.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.isValid() && !url.host().isEmpty() ? url : QUrl();
    // A drive path such as C:/page.html also ends here, because its drive letter parses as the
    // scheme "c".
    if (!scheme.isEmpty())
        return QUrl();
    // A file of the application folder, named without any folder.
    if (text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')) || text == QLatin1String(".") ||
        text == QLatin1String(".."))
        return QUrl();
    // Only the address is built; whether the file exists is not tested.
    return QUrl::fromLocalFile(QDir(appDir).filePath(text));
}

} // namespace MainCommands
